// The settings screen in the window: opened from the start screen's corner and from the pause
// panel, its rows switch the sound and turn the colours, the motion and the text size, the
// match waits while it is open and never hears its taps, and the choices are there at the next
// launch.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "look/overlay.h"
#include "screens/ui_manager.h"

namespace {

using namespace desktop_testing;
using presentation::ColorMode;
using presentation::TextSize;
using Control = presentation::Overlay::Control;

constexpr float kFrame = 1.0f / 60.0f;

// A click in the middle of one of the window's own controls (window coordinates from the top).
void Click(hosts::DesktopHost& host, Control control) {
  const presentation::PixelRect r = presentation::Overlay::RectOf(control, host.play().canvas());
  ASSERT_TRUE(presentation::Overlay::Shown(control, host.play().overlay())) << static_cast<int>(control);
  const int x = static_cast<int>(r.left + r.width * 0.5f);
  const int y = host.play().canvas().screenHeight() - static_cast<int>(r.bottom + r.height * 0.5f);
  PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  host.PlayFrame(kFrame);
  PushMouse(SDL_MOUSEBUTTONUP, x, y);
  host.PlayFrame(kFrame);
}

void PushEscape() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
}

TEST_F(DesktopWindowTest, TheSettingsScreenOpensFromTheStartScreenAndItsChoicesHoldAtTheNextLaunch) {
  {
    auto host = Open(std::nullopt);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->PlayFrame(kFrame);
    EXPECT_FALSE(presentation::Overlay::Shown(Control::PanelSettings, host->play().overlay()));
    Click(*host, Control::Settings);
    ASSERT_TRUE(host->play().settingsOpen());
    const double openedAt = host->engine().time().now;
    Click(*host, Control::ColorsRow);
    Click(*host, Control::MotionRow);
    Click(*host, Control::TextRow);
    Click(*host, Control::SoundRow);
    // No vibration row in a window.
    EXPECT_FALSE(presentation::Overlay::Shown(Control::VibrationRow, host->play().overlay()));
    const presentation::Appearance& a = host->play().appearance();
    EXPECT_EQ(a.colors, ColorMode::Distinct);
    EXPECT_TRUE(a.reducedMotion);
    EXPECT_EQ(a.textSize, TextSize::Large);
    EXPECT_TRUE(host->play().muted());
    EXPECT_EQ(host->engine().time().now, openedAt) << "the game waits while the screen is open";
    // Each row shown stands on its raised face over the dimmed start screen.
    const Png png = Screenshot(*host);
    for (const Control row : {Control::SoundRow, Control::ColorsRow, Control::MotionRow, Control::TextRow}) {
      const presentation::PixelRect r = presentation::Overlay::RectOf(row, host->play().canvas());
      const Vec2 face(r.left + r.width * 0.3f, r.bottom + r.height * 0.8f);
      EXPECT_GT(png.CountNear(face, 3, Color32{51, 56, 82, 255}, 6), 30) << static_cast<int>(row);
    }
    Click(*host, Control::Done);
    EXPECT_FALSE(host->play().settingsOpen());
    EXPECT_FALSE(host->play().paused());
    // Every tap was the window's: the start screen still waits for the press that starts play.
    EXPECT_EQ(game::UIManager::Instance->gameState(), game::GameState::Start);
    EXPECT_TRUE(host->warnings().empty()) << host->warnings().front();
  }
  auto next = Open(std::nullopt);
  ASSERT_TRUE(next);
  const presentation::Appearance& a = next->play().appearance();
  EXPECT_EQ(a.colors, ColorMode::Distinct);
  EXPECT_TRUE(a.reducedMotion);
  EXPECT_EQ(a.textSize, TextSize::Large);
  EXPECT_TRUE(next->play().muted());
}

TEST_F(DesktopWindowTest, FromThePausePanelTheSettingsScreenGoesBackToThePausePanel) {
  auto host = Open(std::nullopt);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  PushMouse(SDL_MOUSEBUTTONDOWN, 270, 500);
  PushMouse(SDL_MOUSEBUTTONUP, 270, 500);
  for (int i = 0; i < 10; ++i) host->PlayFrame(kFrame);
  ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);
  EXPECT_FALSE(presentation::Overlay::Shown(Control::Settings, host->play().overlay())) << "no corner gear in play";
  Click(*host, Control::Pause);
  Click(*host, Control::PanelSettings);
  ASSERT_TRUE(host->play().settingsOpen());
  EXPECT_FALSE(presentation::Overlay::Shown(Control::Resume, host->play().overlay()));
  Click(*host, Control::TextRow);
  // Escape closes the settings screen first, then the pause panel.
  PushEscape();
  host->PlayFrame(kFrame);
  EXPECT_FALSE(host->play().settingsOpen());
  EXPECT_TRUE(host->play().paused()) << "back on the pause panel";
  EXPECT_EQ(host->play().appearance().textSize, TextSize::Large);
  const double pausedAt = host->engine().time().now;
  PushEscape();
  host->PlayFrame(kFrame);
  EXPECT_FALSE(host->play().paused());
  EXPECT_GT(host->engine().time().now, pausedAt);
}

}  // namespace
