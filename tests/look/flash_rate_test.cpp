// Nothing the window's effects do flashes more than three times a second: the knocked-out
// player's flash, the countdown's beats and its warning colour, followed frame by frame through
// real matches of a busy level that end both ways; with reduced motion the player never flashes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "look/match_look.h"
#include "look/match_snapshot.h"
#include "platform/core/trace.h"
#include "support/golden_matches.h"
#include "support/match_fixture.h"

namespace {

using presentation::MatchLook;
using presentation::MatchSnapshot;

// Counts the times something starts to show, and the most of them within any one second.
class Onsets {
 public:
  void Follow(bool on, double now) {
    if (on && !was_) {
      times_.push_back(now);
      while (now - times_.front() >= 1.0) times_.pop_front();
      most_ = std::max(most_, static_cast<int>(times_.size()));
      ++total_;
    }
    was_ = on;
  }
  int mostInASecond() const { return most_; }
  int total() const { return total_; }

 private:
  std::deque<double> times_;
  bool was_ = false;
  int most_ = 0, total_ = 0;
};

struct Seen {
  Onsets flash, beat, warning;
  double clock = 0.0;  // the window's time over every match watched [seconds]
};

// One autopilot match of level 8 from `seed`, the look following it as the window's does.
void Watch(std::uint64_t seed, bool reducedMotion, Seen& seen) {
  testing_support::TempDir data;
  hosts::HeadlessOptions o = testing_support::AutopilotMatchOptions(data, 8, seed, nullptr);
  hosts::HeadlessHost host(o);
  MatchLook look;
  host.trace().SetListener([&look](std::string_view event, const platform::TraceFields& fields) { look.OnEvent(event, fields); });
  host.Start();
  presentation::Appearance appearance;
  appearance.reducedMotion = reducedMotion;
  const float frame = static_cast<float>(host.frameSeconds());
  for (int i = 0; i < 60 * 60 && host.StepRun(); ++i) {
    const double now = seen.clock += frame;
    look.Advance(MatchSnapshot::Take(host.engine(), appearance), frame);
    seen.flash.Follow(look.PlayerFlash() > 0.0f, now);
    seen.beat.Follow(look.TimerPulse() > 1.0f, now);
    seen.warning.Follow(look.TimerUrgent(), now);
  }
}

TEST(FlashRate, NoEffectFlashesMoreThanThreeTimesASecond) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    Seen seen;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) Watch(seed, reduced, seen);
    EXPECT_LE(seen.flash.mostInASecond(), 3);
    EXPECT_LE(seen.beat.mostInASecond(), 3);
    EXPECT_LE(seen.warning.mostInASecond(), 3);
    // The matches show what is measured: beats of the last seconds, and knock-outs.
    EXPECT_GT(seen.beat.total(), 0);
    EXPECT_EQ(seen.flash.total() == 0, reduced) << seen.flash.total() << " flashes";
  }
}

}  // namespace
