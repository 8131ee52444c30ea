// A match played in the window is the very match the headless host plays: the drawing (and
// whatever the window adds to it) reads the game and never steers it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sstream>
#include <string>

#include "rivals/enemy.h"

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

// Rivals left in the scene, knocked out or not.
int RivalsInScene(const platform::Engine& engine) {
  int n = 0;
  for (const auto& o : engine.objects()) n += o->GetComponent<game::Enemy>() != nullptr;
  return n;
}

// The window's shape is the drawing's only: portrait, taller than any phone, landscape at full
// size and tiny, and a window turned from portrait to landscape halfway, all play the headless
// match. On level 1 from seed 5 the player knocks a rival out at 3.7 s and it is removed once
// the camera no longer sees its brush, well inside the 12 s played: a camera as wide as a
// landscape window would keep it (and its pending attack) in the match.
TEST_F(DesktopWindowTest, EveryWindowShapePlaysTheHeadlessMatch) {
  const PlayedRun run{1, 5};
  constexpr double kCut = 12.0;
  std::string headless;
  int rivalsLeft = 0;
  {
    TempDir data;
    std::ostringstream trace;
    hosts::HeadlessOptions o = AutopilotOptions(data, run, &trace);
    o.maxSeconds = kCut;
    hosts::HeadlessHost host(o);
    ASSERT_EQ(host.Run(), 0);
    headless = trace.str();
    rivalsLeft = RivalsInScene(host.engine());
  }
  ASSERT_NE(headless.find("\"event\":\"knockout\",\"by\":\"player\""), std::string::npos);
  int spawned = 0;
  for (std::size_t at = headless.find("\"event\":\"spawn\""); at != std::string::npos;
       at = headless.find("\"event\":\"spawn\"", at + 1))
    ++spawned;
  ASSERT_LT(rivalsLeft, spawned) << "a knocked-out rival is removed within the cut";
  struct Shape {
    const char* what;
    int width, height;
    int resizedWidth = 0, resizedHeight = 0;  // from the middle of the match on
  };
  const Shape shapes[] = {{"portrait 540x960", 540, 960},
                          {"tall 9:21", 180, 420},
                          {"landscape 1920x1080", 1920, 1080},
                          {"landscape 320x180", 320, 180},
                          {"turned halfway", 270, 480, 480, 270}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    std::ostringstream windowTrace;
    int windowRivalsLeft = -1;
    {
      TempDir data;
      hosts::DesktopOptions o;
      o.session = AutopilotOptions(data, run, &windowTrace);
      o.session.maxSeconds = kCut;
      o.windowWidth = shape.width;
      o.windowHeight = shape.height;
      hosts::DesktopHost host(std::move(o));
      if (!host.OpenWindow(&problem_)) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
      host.Start();
      long frames = 0;
      while (!host.quitAsked() && frames < 60L * 20) {
        if (shape.resizedWidth && frames == 60L * 6)
          SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), shape.resizedWidth, shape.resizedHeight);
        host.PlayFrame(1.0f / 60.0f);
        ++frames;
      }
      EXPECT_TRUE(host.quitAsked()) << "the run did not end";
      host.session().Finish();
      windowRivalsLeft = RivalsInScene(host.engine());
    }
    EXPECT_EQ(windowTrace.str(), headless);
    EXPECT_EQ(windowRivalsLeft, rivalsLeft);
  }
}

}  // namespace
