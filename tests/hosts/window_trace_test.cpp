// A match played in the window is the very match the headless host plays: the drawing (and
// whatever the window adds to it) reads the game and never steers it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "hosts/desktop_window_fixture.h"
#include "platform/settings/settings.h"

namespace {

using namespace desktop_testing;

struct PlayedRun {
  int level;
  std::uint64_t seed;
};

#ifdef BRUSHCLASH_SANITIZED
// Under the sanitizers every step of the physics is checked, many times slower: the matches are
// cut after this much game time (the start, the first measurements and the first dives come
// by then); the normal build plays them whole.
constexpr double kSceneSeconds = 8.0;
#else
constexpr double kSceneSeconds = 0.0;  // to the result screen
#endif

hosts::HeadlessOptions AutopilotOptions(const TempDir& data, const PlayedRun& run, std::ostream* trace) {
  hosts::HeadlessOptions o = testing_support::MatchOptions(data, run.seed, 60);
  o.keepTrace = false;
  o.trace = trace;
  o.autopilot = true;
  o.maxSeconds = kSceneSeconds;
  platform::Settings(data.path()).SetInt("level", run.level);
  return o;
}

std::string HeadlessTrace(const PlayedRun& run) {
  TempDir data;
  std::ostringstream trace;
  hosts::HeadlessHost host(AutopilotOptions(data, run, &trace));
  EXPECT_EQ(host.Run(), 0);
  return trace.str();
}

TEST_F(DesktopWindowTest, TheWindowPlaysTheHeadlessMatchByteForByte) {
  const PlayedRun runs[] = {{1, 1}, {1, 2}, {1, 3}, {12, 1}, {12, 2}, {12, 3}};
  for (const PlayedRun& run : runs) {
    SCOPED_TRACE("level " + std::to_string(run.level) + ", seed " + std::to_string(run.seed));
    std::ostringstream windowTrace;
    {
      TempDir data;
      hosts::DesktopOptions o;
      o.session = AutopilotOptions(data, run, &windowTrace);
      // A third of the phone-sized window across, of the same shape: the camera sees what it
      // sees at full size (its frustum follows the shape alone), and a software renderer draws
      // every frame many times faster.
      o.windowWidth = 180;
      o.windowHeight = 320;
      hosts::DesktopHost host(std::move(o));
      if (!host.OpenWindow(&problem_)) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
      host.Start();
      // Frames as the window's own loop runs them, drawn every one, without the waits.
      long frames = 0;
      while (!host.quitAsked() && frames < 60L * 130) {
        host.PlayFrame(1.0f / 60.0f);
        ++frames;
      }
      EXPECT_TRUE(host.quitAsked()) << "the run did not end";
      host.session().Finish();
    }
    const std::string headless = HeadlessTrace(run);
    EXPECT_NE(headless.find("\"event\":\"summary\""), std::string::npos);
    EXPECT_EQ(windowTrace.str(), headless);
  }
}

}  // namespace
