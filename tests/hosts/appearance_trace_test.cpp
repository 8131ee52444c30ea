// The player's choices of how the game is drawn change the drawing only: the same match played
// in the window with each of them writes the very trace the headless host writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "support/golden_matches.h"

namespace {

using namespace desktop_testing;

TEST_F(DesktopWindowTest, EverySettingPlaysTheMatchTheHeadlessHostPlays) {
#ifndef BRUSHCLASH_SANITIZED
  // The busiest level, long enough for its first measurements, dives and a knock-out.
  constexpr double kSceneSeconds = 25.0;
  constexpr bool kKnockOut = true;
#else
  // Under the sanitizers every step is checked, many times slower: the start and the first
  // measurements.
  constexpr double kSceneSeconds = 8.0;
  constexpr bool kKnockOut = false;
#endif
  const testing_support::GoldenMatch& match = testing_support::kGoldenMatches[3];
  std::ostringstream headlessOut;
  {
    TempDir data;
    hosts::HeadlessOptions alone = testing_support::GoldenOptions(data, match, &headlessOut);
    alone.maxSeconds = kSceneSeconds;
    hosts::HeadlessHost host(alone);
    ASSERT_EQ(host.Run(), 0);
  }
  if (kKnockOut) {
    ASSERT_NE(headlessOut.str().find("\"event\":\"knockout\""), std::string::npos) << "the cut match has a knock-out";
  }
  const char* settings[] = {
      R"("colorMode": "distinct")",
      R"("reducedMotion": "on")",
      R"("textSize": "large")",
      R"("colorMode": "distinct", "reducedMotion": "on", "textSize": "large")",
  };
  for (const char* choice : settings) {
    SCOPED_TRACE(choice);
    TempDir data;
    std::ostringstream windowOut;
    hosts::DesktopOptions o;
    o.session = testing_support::GoldenOptions(data, match, &windowOut);
    o.session.maxSeconds = kSceneSeconds;
    std::ofstream(data.path() / "settings.json", std::ios::trunc)
        << "{\"level\": " << match.level << ", " << choice << "}";
    // A small window of the phone's shape: the camera sees what it sees at full size.
    o.windowWidth = 180;
    o.windowHeight = 320;
    hosts::DesktopHost host(std::move(o));
    if (!host.OpenWindow(&problem_)) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host.Start();
    ASSERT_TRUE(host.warnings().empty()) << host.warnings().front();
    const presentation::Appearance& a = host.play().appearance();
    ASSERT_TRUE(a.colors == presentation::ColorMode::Distinct || a.reducedMotion ||
                a.textSize == presentation::TextSize::Large)
        << "the choice holds in the window";
    long frames = 0;
    while (!host.quitAsked() && frames < 60L * 60) {
      host.PlayFrame(1.0f / 60.0f);
      ++frames;
    }
    ASSERT_TRUE(host.quitAsked()) << "the run did not end";
    host.session().Finish();
    EXPECT_EQ(windowOut.str(), headlessOut.str()) << "the window played another match";
  }
}

}  // namespace
