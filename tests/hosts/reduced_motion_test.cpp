// Reduced motion, read back from screenshots: when a rival knocks the player out the view does
// not shake and the player's body does not flash, and the win screen has no confetti; with full
// motion both show, so the screenshots can tell.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "match/game_manager.h"
#include "platform/core/trace.h"
#include "screens/ui_manager.h"

namespace {

using namespace desktop_testing;

constexpr float kFrame = 1.0f / 60.0f;

class ReducedMotionTest : public DesktopWindowTest {
 protected:
  // A host whose settings.json holds `settings`, autopilot on or a script steering.
  std::unique_ptr<hosts::DesktopHost> OpenWith(const std::string& settings, std::uint64_t seed,
                                               std::optional<hosts::InputScript> input) {
    std::ofstream(data_.path() / "settings.json", std::ios::trunc) << settings;
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_, seed);
    o.session.autopilot = !input.has_value();
    o.session.input = std::move(input);
    o.screenshotFile = ShotPath();
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  static std::string Motion(bool reduced) {
    return std::string(R"({"level": 8, "reducedMotion": ")") + (reduced ? "on" : "off") + "\"}";
  }
};

// Pixels that differ between two shots of the same window by more than a shade, outside the
// box of half-size `r` around `skip` [pixels, y up].
int Differing(const Png& a, const Png& b, Vec2 skip, int r) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (std::abs(x - static_cast<int>(skip.x)) < r && std::abs((a.height - 1 - y) - static_cast<int>(skip.y)) < r) continue;
      const unsigned char* p = &a.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4];
      const unsigned char* q = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
      n += std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
    }
  return n;
}

void PushEscape() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
}

TEST_F(ReducedMotionTest, WhenARivalKnocksThePlayerOutTheViewStaysStillOnlyWithReducedMotion) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    bool seen = false;
    // The bot loses many matches of a later level to a rival's knock-out: the first of them.
    for (std::uint64_t seed = 1; seed <= 8 && !seen; ++seed) {
      auto host = OpenWith(Motion(reduced), seed, std::nullopt);
      if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
      const auto knockedOut = [&] {
        const auto knockouts = testing_support::Events(host->session().trace(), "knockout");
        return !knockouts.empty() && knockouts.back()["by"] == "rival";
      };
      if (!host->session().RunUntil(knockedOut, 60 * 60)) continue;
      seen = true;
      host->StepFrames(2);
      // The match waits on the pause panel; the window's effects go on with its frames.
      PushEscape();
      host->PlayFrame(kFrame);
      ASSERT_TRUE(host->play().paused());
      EXPECT_EQ(host->play().look().Shake() == Vec2(0.0f), reduced);
      EXPECT_EQ(host->play().look().PlayerFlash() == 0.0f, reduced);
      const Png during = Screenshot(*host);
      for (int i = 0; i < 60; ++i) host->PlayFrame(kFrame);
      EXPECT_EQ(host->play().look().Shake(), Vec2(0.0f)) << "a second later any shake is over";
      const Png after = Screenshot(*host);
      // Away from the fallen player and its splash, a still view draws the same pixels.
      const presentation::PainterLook* player = host->play().snapshot().player();
      ASSERT_NE(player, nullptr);
      const int moved = Differing(during, after, OnScreen(*host, player->feet, during), 190);
      if (reduced)
        EXPECT_LT(moved, 150) << "the view moved";
      else
        EXPECT_GT(moved, 3000) << "a shaken view differs from the still one";
    }
    EXPECT_TRUE(seen) << "no match of the eight ended in a rival's knock-out";
  }
}

TEST_F(ReducedMotionTest, TheWinScreenHasConfettiOnlyWithFullMotion) {
  const Color32 kConfetti[] = {{255, 209, 51, 255}, {250, 92, 115, 255}, {77, 204, 115, 255},
                               {64, 153, 255, 255}, {179, 115, 242, 255}, {255, 153, 51, 255}};
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    auto host = OpenWith(Motion(reduced), 1, TapThenRunSouth());
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->StepFrames(30);
    game::GameManager::Instance->Win();
    // Two seconds into the win screen the shower has fallen well into view.
    host->StepFrames(120);
    ASSERT_TRUE(game::UIManager::Instance->winPanel->activeSelf());
    const Png png = Screenshot(*host);
    int flakes = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x)
        for (const Color32 c : kConfetti) flakes += png.Near(x, y, c, 6);
    EXPECT_EQ(host->play().look().confetti().empty(), reduced);
    if (reduced)
      EXPECT_EQ(flakes, 0);
    else
      EXPECT_GT(flakes, 200);
  }
}

}  // namespace
