// The autopilot plays as a person would, through the pointer alone: a tap to start, then one
// finger held and dragged a little way from where it went down, changing its mind a few times
// a second. Its matches repeat exactly for a seed, and in most matches it runs, paints and
// dives.
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/trace.h"
#include "player/swipe.h"
#include "support/match_fixture.h"

namespace {

using platform::TraceFields;
using platform::Vec2;
using testing_support::Events;
using testing_support::MatchOptions;
using testing_support::TempDir;

struct Pointer {
  bool held;
  Vec2 at;
};

struct Played {
  std::vector<TraceFields> lines;
  std::vector<Pointer> pointer;  // as the host fed it, frame by frame
  std::vector<platform::Vec3> origins;  // the drag origin after each frame
};

Played Play(std::uint64_t seed, int frames, std::optional<hosts::InputScript> script = std::nullopt) {
  TempDir data;
  hosts::HeadlessOptions o = MatchOptions(data, seed);
  o.autopilot = !script;
  o.input = std::move(script);
  hosts::HeadlessHost host(o);
  host.Start();
  Played p;
  for (int f = 0; f < frames; ++f) {
    host.StepFrames(1);
    const platform::Input& in = host.engine().input();
    p.pointer.push_back({in.Held(), Vec2(in.Position())});
    p.origins.push_back(game::Swipe::dragOrigin);
  }
  p.lines = host.trace().lines();
  return p;
}

hosts::InputScript ScriptOf(const std::vector<Pointer>& pointer) {
  hosts::InputScript s;
  for (std::size_t f = 0; f < pointer.size(); ++f)
    s.steps.push_back({static_cast<long>(f), pointer[f].held, pointer[f].at});
  return s;
}

TEST(AutopilotTest, ItsMatchRepeatsForASeedAndReplayingItsPointerGivesTheSameMatch) {
  const int frames = 10 * 60;
  const Played bot = Play(7, frames);
  const Played again = Play(7, frames);
  EXPECT_EQ(bot.lines, again.lines);
  // Played back as a plain pointer script, the same touches make the same match: the bot
  // changed nothing in the scene and drew nothing from the game's own generator.
  const Played replay = Play(7, frames, ScriptOf(bot.pointer));
  EXPECT_EQ(bot.lines, replay.lines);
  const Played other = Play(8, frames);
  EXPECT_NE(bot.lines, other.lines) << "another seed plays another way";
}

TEST(AutopilotTest, ItTapsTheStartScreenAfterAMomentThenHoldsOneFingerNearWhereItWentDown) {
  const Played p = Play(3, 12 * 60);
  std::vector<TraceFields> states;
  for (const TraceFields& line : p.lines)
    if (line["event"] == "state") states.push_back(line);
  ASSERT_GE(states.size(), 2u);
  ASSERT_EQ(states[1]["state"], "Play");
  const double started = states[1]["time"];
  EXPECT_GT(started, 0.3);
  EXPECT_LT(started, 1.5);

  // Every press during play goes down mid-screen, and the finger then stays within 240 pixels
  // (an eighth of the screen) of it, so the game never drags the origin along.
  const Vec2 centre(540.0f, 960.0f);
  Vec2 pressedAt(0.0f);
  int presses = 0, moves = 0, heldFrames = 0;
  for (std::size_t f = 1; f < p.pointer.size(); ++f) {
    const Pointer& now = p.pointer[f];
    const Pointer& before = p.pointer[f - 1];
    if (now.held && !before.held) {
      pressedAt = now.at;
      ++presses;
    }
    if (!now.held || static_cast<double>(f) / 60.0 < started + 0.5) continue;
    ++heldFrames;
    EXPECT_EQ(pressedAt, centre) << "frame " << f;
    EXPECT_LT(glm::distance(now.at, pressedAt), 240.0f) << "frame " << f;
    EXPECT_EQ(Vec2(p.origins[f]), centre) << "frame " << f;
    if (before.held && now.at != before.at) ++moves;
  }
  EXPECT_GE(presses, 2) << "the start tap and at least one drag";
  // A person changes their mind a few times a second, not every frame.
  const double seconds = heldFrames / 60.0;
  EXPECT_GT(moves, 1.5 * seconds);
  EXPECT_LT(moves, 4.5 * seconds);
}

TEST(AutopilotTest, InMostMatchesOnTheFirstLevelThePlayerRunsPaintsAndDives) {
  int good = 0;
  const int seeds = 10;
  std::string missed;
  for (int seed = 1; seed <= seeds; ++seed) {
    TempDir data;
    hosts::HeadlessOptions o = MatchOptions(data, static_cast<std::uint64_t>(seed));
    o.autopilot = true;
    hosts::HeadlessHost host(o);
    host.Run();
    const auto reports = Events(host.trace(), "player");
    double travelled = 0.0;
    for (std::size_t i = 1; i < reports.size(); ++i) {
      const auto& a = reports[i - 1]["pos"];
      const auto& b = reports[i]["pos"];
      travelled += std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>());
    }
    long painted = 0;
    for (const auto& s : Events(host.trace(), "standings"))
      for (const auto& e : s["entries"])
        if (e["name"] == "You") painted = std::max(painted, e["count"].get<long>());
    const bool dived = !Events(host.trace(), "dive").empty();
    const bool ok = travelled > 20.0 && painted > 0 && dived;
    good += ok;
    if (!ok)
      missed += "\n  seed " + std::to_string(seed) + ": ran " + std::to_string(std::lround(travelled)) +
                " units, painted " + std::to_string(painted) + " texels, " + (dived ? "dived" : "never dived");
  }
  EXPECT_GE(good, 7) << "of " << seeds << missed;
}

}  // namespace
