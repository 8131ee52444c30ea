// A match played in the window is the very match the headless host plays: the drawing (and
// whatever the window adds to it) reads the game and never steers it. The window plays the
// golden matches, and its traces must hash to the golden hashes the headless host is held to.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sstream>
#include <string>

#include "rivals/enemy.h"

#include "hosts/desktop_window_fixture.h"
#include "support/golden_matches.h"

namespace {

using namespace desktop_testing;
using testing_support::GoldenMatch;

class WindowMatchTest : public DesktopWindowTest, public ::testing::WithParamInterface<GoldenMatch> {
 protected:
  /// The trace of `session` played in the window, every frame drawn; empty when this machine
  /// has no offscreen GL ES window (`problem_` says why).
  std::string WindowTrace(hosts::HeadlessOptions session, std::ostringstream& trace) {
    hosts::DesktopOptions o;
    o.session = std::move(session);
    // A third of the phone-sized window across, of the same shape: the camera sees what it
    // sees at full size (its frustum follows the shape alone), and a software renderer draws
    // every frame many times faster.
    o.windowWidth = 180;
    o.windowHeight = 320;
    hosts::DesktopHost host(std::move(o));
    if (!host.OpenWindow(&problem_)) return "";
    host.Start();
    // Frames as the window's own loop runs them, drawn every one, without the waits.
    long frames = 0;
    while (!host.quitAsked() && frames < 60L * 130) {
      host.PlayFrame(1.0f / 60.0f);
      ++frames;
    }
    EXPECT_TRUE(host.quitAsked()) << "the run did not end";
    host.session().Finish();
    return trace.str();
  }
};

#ifndef BRUSHCLASH_SANITIZED
TEST_P(WindowMatchTest, TheWindowPlaysTheGoldenMatch) {
  const GoldenMatch& c = GetParam();
  TempDir data;
  std::ostringstream out;
  const std::string trace = WindowTrace(testing_support::GoldenOptions(data, c, &out), out);
  if (trace.empty()) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  ASSERT_NE(trace.find("\"event\":\"summary\""), std::string::npos) << "the run reached its end";
  EXPECT_EQ(testing_support::Hex(testing_support::Fnv1a(trace)), testing_support::Hex(c.hash))
      << "the window played another match than the headless host";
}
#else
// Under the sanitizers every step of the physics is checked, many times slower: the matches are
// cut after this much game time (the start, the first measurements and the first dives come by
// then), and the window's trace is held to the headless trace of the same cut match.
constexpr double kSceneSeconds = 8.0;

TEST_P(WindowMatchTest, TheWindowPlaysTheHeadlessMatchByteForByte) {
  const GoldenMatch& c = GetParam();
  TempDir windowData, headlessData;
  std::ostringstream windowOut, headlessOut;
  hosts::HeadlessOptions session = testing_support::GoldenOptions(windowData, c, &windowOut);
  session.maxSeconds = kSceneSeconds;
  const std::string window = WindowTrace(session, windowOut);
  if (window.empty()) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  hosts::HeadlessOptions alone = testing_support::GoldenOptions(headlessData, c, &headlessOut);
  alone.maxSeconds = kSceneSeconds;
  hosts::HeadlessHost host(alone);
  EXPECT_EQ(host.Run(), 0);
  EXPECT_NE(headlessOut.str().find("\"event\":\"summary\""), std::string::npos);
  EXPECT_EQ(window, headlessOut.str());
}
#endif

INSTANTIATE_TEST_SUITE_P(GoldenMatches, WindowMatchTest, ::testing::ValuesIn(testing_support::kGoldenMatches),
                         testing_support::GoldenName);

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
  constexpr int kLevel = 1;
  constexpr std::uint64_t kSeed = 5;
  constexpr double kCut = 12.0;
  std::string headless;
  int rivalsLeft = 0;
  {
    TempDir data;
    std::ostringstream trace;
    hosts::HeadlessOptions o = testing_support::AutopilotMatchOptions(data, kLevel, kSeed, &trace);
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
      o.session = testing_support::AutopilotMatchOptions(data, kLevel, kSeed, &windowTrace);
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
