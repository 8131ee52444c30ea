#include "sound/match_sounds.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <string>

#include "match/match_view.h"
#include "match/object_names.h"
#include "match/trace_event.h"

namespace presentation {

using platform::SoundPatch;
using Wave = platform::SoundPatch::Wave;

namespace {

// The last seconds of the countdown tick, from this many left.
constexpr int kTickFrom = 5;
constexpr float kSplashGap = 0.12f;
// Splashes vary in pitch a little, in turn, so a run of them does not drone [semitones].
constexpr float kSplashPitches[] = {0.0f, 2.0f, -1.0f, 3.0f, 1.0f};

SoundPatch Make(Wave wave, float frequency, float endFrequency, float seconds, float volume) {
  SoundPatch p;
  p.wave = wave;
  p.frequency = frequency;
  p.endFrequency = endFrequency;
  p.seconds = seconds;
  p.volume = volume;
  return p;
}

struct Patches {
  SoundPatch dive, surface, splash, rivalOut, playerOut, pushBack, tick, win, lose, paint;

  Patches() {
    // Into the paint: a round bloop falling away.
    dive = Make(Wave::Sine, 620.0f, 170.0f, 0.28f, 0.32f);
    dive.noise = 0.15f;
    dive.lowPass = 2500.0f;
    dive.release = 0.1f;
    // Out of it: a short plop rising.
    surface = Make(Wave::Sine, 230.0f, 760.0f, 0.18f, 0.28f);
    surface.release = 0.07f;
    // A wet slap of filtered noise.
    splash = Make(Wave::Noise, 1.0f, 0.0f, 0.14f, 0.3f);
    splash.lowPass = 1800.0f;
    splash.decay = 0.05f;
    // The player knocks a rival out: a bright rising run.
    rivalOut = Make(Wave::Square, 523.25f, 0.0f, 0.32f, 0.2f);
    rivalOut.notes = {0.0f, 4.0f, 7.0f, 12.0f};
    rivalOut.noteSeconds = 0.07f;
    rivalOut.decay = 0.08f;
    rivalOut.lowPass = 4000.0f;
    // The player is knocked out: a wobbling fall.
    playerOut = Make(Wave::Saw, 420.0f, 70.0f, 0.7f, 0.26f);
    playerOut.vibratoRate = 9.0f;
    playerOut.vibratoDepth = 0.6f;
    playerOut.lowPass = 1600.0f;
    playerOut.release = 0.25f;
    // Thrown back by a drum: a springy boing.
    pushBack = Make(Wave::Triangle, 190.0f, 330.0f, 0.36f, 0.3f);
    pushBack.vibratoRate = 14.0f;
    pushBack.vibratoDepth = 1.5f;
    pushBack.decay = 0.18f;
    // A clock's tick for each of the last seconds.
    tick = Make(Wave::Sine, 1568.0f, 1400.0f, 0.06f, 0.22f);
    tick.attack = 0.002f;
    tick.decay = 0.015f;
    tick.release = 0.02f;
    // Won: a major run up to the octave, held at the top.
    win = Make(Wave::Triangle, 523.25f, 0.0f, 1.0f, 0.3f);
    win.notes = {0.0f, 4.0f, 7.0f, 12.0f, 16.0f};
    win.noteSeconds = 0.11f;
    win.decay = 0.3f;
    win.release = 0.3f;
    // Lost: a minor run down, slow and soft.
    lose = Make(Wave::Triangle, 392.0f, 0.0f, 1.0f, 0.28f);
    lose.notes = {0.0f, -3.0f, -7.0f, -12.0f};
    lose.noteSeconds = 0.2f;
    lose.decay = 0.25f;
    lose.vibratoRate = 5.0f;
    lose.vibratoDepth = 0.15f;
    lose.release = 0.3f;
    // The brush on the floor: soft filtered noise swishing with the strides.
    paint = Make(Wave::Noise, 1.0f, 0.0f, 1.0f, 0.16f);
    paint.lowPass = 900.0f;
    paint.tremoloRate = 4.4f;
    paint.tremoloDepth = 0.6f;
  }
};

const Patches& All() {
  static const Patches patches;
  return patches;
}

}  // namespace

const char* MatchSounds::NameOf(Effect effect) {
  switch (effect) {
    case Effect::Dive: return "dive";
    case Effect::Surface: return "surface";
    case Effect::Splash: return "splash";
    case Effect::RivalKnockedOut: return "rival knocked out";
    case Effect::PlayerKnockedOut: return "player knocked out";
    case Effect::PushBack: return "push-back";
    case Effect::Tick: return "tick";
    case Effect::Win: return "win";
    case Effect::Lose: return "lose";
  }
  return "?";
}

const SoundPatch& MatchSounds::PatchOf(Effect effect) {
  const Patches& p = All();
  switch (effect) {
    case Effect::Dive: return p.dive;
    case Effect::Surface: return p.surface;
    case Effect::Splash: return p.splash;
    case Effect::RivalKnockedOut: return p.rivalOut;
    case Effect::PlayerKnockedOut: return p.playerOut;
    case Effect::PushBack: return p.pushBack;
    case Effect::Tick: return p.tick;
    case Effect::Win: return p.win;
    case Effect::Lose: return p.lose;
  }
  return p.tick;
}

const SoundPatch& MatchSounds::PaintLoop() { return All().paint; }

MatchSounds::MatchSounds(platform::Mixer& mixer) : mixer_(mixer), paintLoop_(mixer.AddLoop(PaintLoop())) {}

void MatchSounds::Play(Effect effect, float gain, float semitones) {
  if (semitones == 0.0f) {
    mixer_.Play(PatchOf(effect), gain);
    return;
  }
  SoundPatch p = PatchOf(effect);
  const float shift = std::exp2(semitones / 12.0f);
  p.frequency *= shift;
  p.lowPass *= shift;
  mixer_.Play(p, gain);
}

void MatchSounds::OnEvent(std::string_view event, const platform::TraceFields& fields) {
  namespace trace = game::trace;
  if (event == trace::kDive.name) {
    Play(Effect::Dive);
  } else if (event == trace::kSurface.name) {
    Play(Effect::Surface);
  } else if (event == trace::kSplash.name) {
    if (sinceSplash_ < kSplashGap) return;
    sinceSplash_ = 0.0f;
    Play(Effect::Splash, 1.0f, kSplashPitches[splashes_++ % std::size(kSplashPitches)]);
  } else if (event == trace::kKnockout.name) {
    const bool byPlayer = fields.value(std::string(trace::kKnockout.Field("by")), "") == trace::kByPlayer;
    Play(byPlayer ? Effect::RivalKnockedOut : Effect::PlayerKnockedOut);
  } else if (event == trace::kPushback.name) {
    Play(Effect::PushBack);
  } else if (event == trace::kPanel.name) {
    const std::string panel = fields.value(std::string(trace::kPanel.Field("panel")), "");
    if (panel == trace::kWinPanel) Play(Effect::Win);
    if (panel == trace::kLosePanel) Play(Effect::Lose);
  } else if (event == trace::kState.name) {
    playing_ = fields.value(std::string(trace::kState.Field("state")), "") == game::GameStateName(game::GameState::Play);
  } else if (event == trace::kText.name &&
             fields.value(std::string(trace::kText.Field("widget")), "") == game::names::kTimeText) {
    if (!playing_) return;
    const std::string text = fields.value(std::string(trace::kText.Field("text")), "");
    int seconds = -1;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Higher as the end comes near.
    if (seconds >= 1 && seconds <= kTickFrom) Play(Effect::Tick, 1.0f, static_cast<float>(kTickFrom - seconds));
  }
}

void MatchSounds::Follow(bool brushOnFloor, float seconds) {
  sinceSplash_ += seconds;
  mixer_.SetLoopLevel(paintLoop_, brushOnFloor ? 1.0f : 0.0f);
}

}  // namespace presentation
