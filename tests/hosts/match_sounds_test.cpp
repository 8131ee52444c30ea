// What the match sounds like, rendered straight into buffers through the mixer the window
// feeds its audio device from: every sound is heard, nothing clips however many meet, each
// happening of the match has its sound, and a muted game is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/play/play_host.h"
#include "match/object_names.h"
#include "platform/audio/mixer.h"
#include "platform/core/trace.h"
#include "platform/settings/settings.h"
#include "sound/match_sounds.h"
#include "support/match_fixture.h"

namespace {

using presentation::MatchSounds;
using platform::Mixer;
using testing_support::TempDir;

constexpr int kRate = 48000;

struct Loudness {
  float peak = 0.0f;
  float rms = 0.0f;
};

Loudness Measure(const std::vector<float>& samples) {
  Loudness l;
  double sum = 0.0;
  for (const float s : samples) {
    l.peak = std::max(l.peak, std::abs(s));
    sum += static_cast<double>(s) * s;
  }
  l.rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  return l;
}

std::vector<float> Render(Mixer& mixer, float seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
  mixer.Render(out.data(), static_cast<int>(out.size() / 2));
  return out;
}

// About -40 dB below full scale: quiet, but well above silence and the hiss of a dither.
constexpr float kAudible = 0.01f;

TEST(MatchSoundsTest, EverySoundIsHeardAndNoneClips) {
  for (const MatchSounds::Effect effect : MatchSounds::kEffects) {
    SCOPED_TRACE(MatchSounds::NameOf(effect));
    Mixer mixer(kRate);
    mixer.Play(MatchSounds::PatchOf(effect));
    const std::vector<float> sound = Render(mixer, MatchSounds::PatchOf(effect).seconds + 0.01f);
    const Loudness l = Measure(sound);
    EXPECT_GT(l.rms, kAudible);
    EXPECT_LE(l.peak, Mixer::kCeiling);
    EXPECT_EQ(mixer.playing(), 0) << "the sound should be over by its length";
  }
  Mixer mixer(kRate);
  const int loop = mixer.AddLoop(MatchSounds::PaintLoop());
  EXPECT_LT(Measure(Render(mixer, 0.2f)).peak, 1e-6f) << "a loop is silent until raised";
  mixer.SetLoopLevel(loop, 1.0f);
  const Loudness brush = Measure(Render(mixer, 1.0f));
  EXPECT_GT(brush.rms, kAudible * 0.5f) << "the brush loop";
  EXPECT_LE(brush.peak, Mixer::kCeiling);
}

TEST(MatchSoundsTest, EverySoundAtOnceStaysUnderTheCeilingAsFloatsAndAsIntegers) {
  Mixer mixer(kRate);
  mixer.SetLoopLevel(mixer.AddLoop(MatchSounds::PaintLoop()), 1.0f);
  for (int round = 0; round < 3; ++round)
    for (const MatchSounds::Effect effect : MatchSounds::kEffects) mixer.Play(MatchSounds::PatchOf(effect));
  std::vector<std::int16_t> integers(static_cast<std::size_t>(kRate) * 2);
  mixer.Render(integers.data(), kRate);
  const auto [low, high] = std::minmax_element(integers.begin(), integers.end());
  EXPECT_GT(*low, -32767);
  EXPECT_LT(*high, 32767);
  EXPECT_GT(*high, 32767 / 4) << "so many sounds at once should be loud";
  // The limiter has the mix back under its ceiling within a few samples of every onset.
  for (const MatchSounds::Effect effect : MatchSounds::kEffects) mixer.Play(MatchSounds::PatchOf(effect), 1.0f);
  EXPECT_LE(Measure(Render(mixer, 1.0f)).peak, Mixer::kCeiling);
}

TEST(MatchSoundsTest, EachHappeningOfTheMatchPlaysItsSound) {
  struct Case {
    const char* event;
    platform::TraceFields fields;
    bool playing;  // the match is in play when it comes
    int sounds;
  };
  using Fields = platform::TraceFields;
  const Case cases[] = {
      {"dive", Fields(), true, 1},
      {"surface", Fields(), true, 1},
      {"splash", Fields(), true, 1},
      {"pushback", Fields(), true, 1},
      {"knockout", Fields{{"by", "player"}, {"name", "Ruby"}}, true, 1},
      {"knockout", Fields{{"by", "rival"}, {"name", "Ruby"}}, true, 1},
      {"panel", Fields{{"panel", "win"}}, true, 1},
      {"panel", Fields{{"panel", "lose"}}, true, 1},
      {"panel", Fields{{"panel", "play"}}, true, 0},
      {"text", Fields{{"widget", game::names::kTimeText}, {"text", "05"}}, true, 1},
      {"text", Fields{{"widget", game::names::kTimeText}, {"text", "01"}}, true, 1},
      {"text", Fields{{"widget", game::names::kTimeText}, {"text", "06"}}, true, 0},
      {"text", Fields{{"widget", game::names::kTimeText}, {"text", "00"}}, true, 0},
      {"text", Fields{{"widget", game::names::kTimeText}, {"text", "03"}}, false, 0},
      {"text", Fields{{"widget", "levelText"}, {"text", "3"}}, true, 0},
      {"player", Fields{{"speed", 9.0}}, true, 0},
      {"standings", Fields{{"length", 100}}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.fields.dump());
    Mixer mixer(kRate);
    MatchSounds sounds(mixer);
    sounds.OnEvent("state", Fields{{"state", c.playing ? "Play" : "Start"}});
    sounds.OnEvent(c.event, c.fields);
    EXPECT_EQ(mixer.playing(), c.sounds);
  }
  // Feet splash several times a second; the splashes that come too close together are left
  // out, so they patter instead of roaring.
  Mixer mixer(kRate);
  MatchSounds sounds(mixer);
  for (int i = 0; i < 10; ++i) {
    sounds.OnEvent("splash", Fields());
    sounds.Follow(true, 1.0f / 60.0f);
  }
  EXPECT_GE(mixer.playing(), 1);
  EXPECT_LE(mixer.playing(), 2);
}

// A match played in a PlayHost (no window needed for the sound), the mixer drained once a
// frame as the window's audio does it; what came out.
std::vector<float> PlayedSound(const TempDir& data, bool mute, int frames) {
  hosts::PlayOptions o;
  o.session = testing_support::MatchOptions(data);
  o.session.autopilot = true;
  o.mute = mute;
  hosts::PlayHost host(o);
  host.Start();
  std::vector<float> all, frame(static_cast<std::size_t>(kRate / 60) * 2);
  for (int i = 0; i < frames; ++i) {
    host.StepFrames(1);
    host.mixer().Render(frame.data(), kRate / 60);
    all.insert(all.end(), frame.begin(), frame.end());
  }
  return all;
}

TEST(MatchSoundsTest, AMatchIsHeardAndAMutedOneIsSilent) {
  // Four seconds: the start tap, then running (the brush loop), dives and splashes.
  TempDir loud, quiet;
  const Loudness heard = Measure(PlayedSound(loud, false, 240));
  EXPECT_GT(heard.rms, kAudible * 0.3f);
  EXPECT_LE(heard.peak, Mixer::kCeiling);
  const Loudness muted = Measure(PlayedSound(quiet, true, 240));
  EXPECT_EQ(muted.peak, 0.0f);
  EXPECT_FALSE(std::filesystem::exists(quiet.path() / "sound.json")) << "--mute is for this run only";
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MatchSoundsTest, TheSoundChoiceIsRememberedInAFileOfItsOwn) {
  TempDir data;
  platform::Settings(data.path()).SetInt("level", 3);
  const std::string settings = FileText(data.path() / "settings.json");
  hosts::PlayOptions o;
  o.session = testing_support::MatchOptions(data);
  {
    hosts::PlayHost host(o);
    EXPECT_FALSE(host.muted());
    host.ToggleSound();
    EXPECT_TRUE(host.muted());
  }
  EXPECT_EQ(platform::Settings(data.path(), {}, "sound.json").GetInt("muted", 0), 1);
  {
    hosts::PlayHost host(o);
    EXPECT_TRUE(host.muted()) << "the next run starts muted";
    host.ToggleSound();
  }
  EXPECT_FALSE(hosts::PlayHost(o).muted());
  EXPECT_EQ(FileText(data.path() / "settings.json"), settings) << "settings.json holds the level alone";
}

}  // namespace
