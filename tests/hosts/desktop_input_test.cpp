// What a hand on the window does: the mouse or a finger is the game's pointer, taps press the
// result screens' controls, Escape and the pause button open the pause panel (Resume, Quit)
// during play and only then, the sound button and M switch the sound.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "look/match_snapshot.h"
#include "look/overlay.h"
#include "look/ui_canvas.h"
#include "match/game_manager.h"
#include "match/object_names.h"
#include "platform/ui/image.h"
#include "scene/content.h"
#include "screens/ui_manager.h"

namespace {

using namespace desktop_testing;

TEST_F(DesktopWindowTest, ATapOnTheLoseScreensControlPlaysAgainAndOnlyThere) {
  struct Case {
    const char* what;
    Vec2 down, up;  // from the control's centre [pixels of the script's screen]
    bool playsAgain;
  };
  const Case cases[] = {
      {"a tap on the control", {0, 0}, {10, -5}, true},
      {"a tap beside it", {330, 0}, {330, 0}, false},
      {"a finger that slides onto it", {0, 150}, {0, 0}, false},
      {"a finger that slides off it", {0, 0}, {0, 150}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = Open(TapThenRunSouth());
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->StepFrames(10);
    game::GameManager::Instance->Lose();
    host->StepFrames(2);
    ASSERT_TRUE(game::UIManager::Instance->losePanel->activeSelf());

    const auto* image = host->engine().Find(game::names::kRestartButton)->GetComponent<platform::Image>();
    hosts::InputScript tap;
    presentation::UiCanvas script(static_cast<float>(host->session().content().ui.screenWidth),
                                  static_cast<float>(host->session().content().ui.screenHeight));
    script.SetScreen(tap.width, tap.height);
    const presentation::PixelRect r = script.RectOf(*image);
    const Vec2 centre(r.left + r.width * 0.5f, r.bottom + r.height * 0.5f);
    const long frame = host->engine().time().frame;
    tap.steps = {{frame + 1, true, centre + c.down}, {frame + 3, true, centre + c.up},
                 {frame + 4, false, centre + c.up}};
    host->session().SetInput(tap);
    host->StepFrames(8);
    EXPECT_EQ(host->engine().sceneLoads() == 2, c.playsAgain);
  }
}

// What a person's hand does to the window, as SDL reports it: window coordinates from the
// top-left corner [pixels].
struct Hand {
  const char* what;
  void (*down)(int x, int y);
  void (*move)(int x, int y);
  void (*up)(int x, int y);
};

void PushFinger(Uint32 type, SDL_FingerID finger, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = finger;
  // Fingers come in shares of the window.
  e.tfinger.x = static_cast<float>(x) / 540.0f;
  e.tfinger.y = static_cast<float>(y) / 960.0f;
  SDL_PushEvent(&e);
}

const Hand kHands[] = {
    {"the mouse", [](int x, int y) { PushMouse(SDL_MOUSEBUTTONDOWN, x, y); },
     [](int x, int y) { PushMouse(SDL_MOUSEMOTION, x, y); },
     [](int x, int y) { PushMouse(SDL_MOUSEBUTTONUP, x, y); }},
    {"a finger", [](int x, int y) { PushFinger(SDL_FINGERDOWN, 7, x, y); },
     [](int x, int y) { PushFinger(SDL_FINGERMOTION, 7, x, y); },
     [](int x, int y) { PushFinger(SDL_FINGERUP, 7, x, y); }},
};

constexpr float kFrame = 1.0f / 60.0f;

TEST_F(DesktopWindowTest, TheMouseOrAFingerIsThePointerInPixelsFromTheBottomLeft) {
  for (const Hand& hand : kHands) {
    SCOPED_TRACE(hand.what);
    auto host = Open(std::nullopt);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    const platform::Input& input = host->engine().input();
    host->PlayFrame(kFrame);
    // The game's own screen, whatever the window's: the 540 × 960 window shows it at half size.
    EXPECT_EQ(input.ScreenWidth(), 1080);
    EXPECT_EQ(input.ScreenHeight(), 1920);

    hand.down(100, 200);
    host->PlayFrame(kFrame);
    EXPECT_TRUE(input.WentDown());
    EXPECT_LT(glm::distance(input.Position(), Vec3(200, 1520, 0)), 0.01f);
    // The tap on the start screen starts the match.
    host->PlayFrame(kFrame);
    EXPECT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);

    hand.move(150, 300);
    host->PlayFrame(kFrame);
    EXPECT_TRUE(input.Held());
    EXPECT_FALSE(input.WentDown());
    EXPECT_LT(glm::distance(input.Position(), Vec3(300, 1320, 0)), 0.01f);

    hand.up(150, 300);
    host->PlayFrame(kFrame);
    EXPECT_FALSE(input.Held());

    // Down and up again between two frames: the game still sees the press, for one frame.
    hand.down(300, 400);
    hand.up(300, 400);
    host->PlayFrame(kFrame);
    EXPECT_TRUE(input.WentDown());
    EXPECT_LT(glm::distance(input.Position(), Vec3(600, 1120, 0)), 0.01f);
    host->PlayFrame(kFrame);
    EXPECT_FALSE(input.Held());
  }
}

TEST_F(DesktopWindowTest, ASecondFingerDoesNotTakeThePointerFromTheFirst) {
  auto host = Open(std::nullopt);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  const platform::Input& input = host->engine().input();
  PushFinger(SDL_FINGERDOWN, 1, 100, 200);
  host->PlayFrame(kFrame);
  PushFinger(SDL_FINGERDOWN, 2, 400, 800);
  PushFinger(SDL_FINGERMOTION, 2, 420, 820);
  host->PlayFrame(kFrame);
  EXPECT_TRUE(input.Held());
  EXPECT_LT(glm::distance(input.Position(), Vec3(200, 1520, 0)), 0.01f);
  PushFinger(SDL_FINGERUP, 2, 420, 820);
  host->PlayFrame(kFrame);
  EXPECT_TRUE(input.Held());
  PushFinger(SDL_FINGERUP, 1, 100, 200);
  host->PlayFrame(kFrame);
  EXPECT_FALSE(input.Held());
}

void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

void PushFocus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

// The middle of one of the window's own controls, in SDL's window coordinates (from the top).
void TapControl(const Hand& hand, hosts::DesktopHost& host, presentation::Overlay::Control control) {
  const presentation::PixelRect r = presentation::Overlay::RectOf(control, host.play().canvas());
  const int x = static_cast<int>(r.left + r.width * 0.5f), y = 960 - static_cast<int>(r.bottom + r.height * 0.5f);
  hand.down(x, y);
  host.PlayFrame(kFrame);
  hand.up(x, y);
  host.PlayFrame(kFrame);
}

TEST_F(DesktopWindowTest, EscapeOpensThePausePanelWhereTheMatchWaitsUntilResumeOrQuit) {
  for (const Hand& hand : kHands) {
    SCOPED_TRACE(hand.what);
    auto host = Open(std::nullopt);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    hand.down(270, 500);
    hand.up(270, 500);
    for (int i = 0; i < 10; ++i) host->PlayFrame(kFrame);
    ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);

    PushKey(SDLK_ESCAPE);
    host->PlayFrame(kFrame);
    EXPECT_TRUE(host->play().paused());
    const double pausedAt = host->engine().time().now;
    // A press on the dimmed match while paused is not the game's.
    hand.down(270, 700);
    for (int i = 0; i < 20; ++i) host->PlayFrame(kFrame);
    hand.up(270, 700);
    host->PlayFrame(kFrame);
    EXPECT_EQ(host->engine().time().now, pausedAt) << "the match waits";
    EXPECT_FALSE(host->engine().input().Held());
    EXPECT_FALSE(host->quitAsked());

    TapControl(hand, *host, presentation::Overlay::Control::Resume);
    EXPECT_FALSE(host->play().paused());
    host->PlayFrame(kFrame);
    EXPECT_GT(host->engine().time().now, pausedAt) << "and goes on after Resume";

    // The pause button does what Escape does; Quit ends the play.
    TapControl(hand, *host, presentation::Overlay::Control::Pause);
    EXPECT_TRUE(host->play().paused());
    TapControl(hand, *host, presentation::Overlay::Control::Quit);
    EXPECT_TRUE(host->quitAsked());
  }
}

TEST_F(DesktopWindowTest, EscapePausesOnlyDuringPlayAndDoesNothingOnTheOtherScreens) {
  using Screen = presentation::MatchSnapshot::Screen;
  struct Case {
    Screen screen;
    const char* name;
    void (*end)();  // how the match played ends, or nullptr to stay on the start screen
  };
  const Case cases[] = {
      {Screen::Start, "the start screen", nullptr},
      {Screen::Win, "the win screen", [] { game::GameManager::Instance->Win(); }},
      {Screen::Lose, "the lose screen", [] { game::GameManager::Instance->Lose(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = Open(std::nullopt);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->PlayFrame(kFrame);
    if (c.end) {
      kHands[0].down(270, 500);
      kHands[0].up(270, 500);
      for (int i = 0; i < 10; ++i) host->PlayFrame(kFrame);
      ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);
      c.end();
      for (int i = 0; i < 120; ++i) host->PlayFrame(kFrame);
    }
    ASSERT_EQ(host->play().snapshot().screen, c.screen);
    ASSERT_EQ(host->play().snapshot().resultPanel != nullptr, c.end != nullptr) << "the result screen shows";
    PushKey(SDLK_ESCAPE);
    host->PlayFrame(kFrame);
    EXPECT_FALSE(host->play().paused()) << "no pause panel where no match is played";
    EXPECT_FALSE(presentation::Overlay::Shown(presentation::Overlay::Control::Resume, host->play().overlay()));
  }
}

TEST_F(DesktopWindowTest, AWindowThatLosesFocusPausesAndWaitsForResume) {
  auto host = Open(std::nullopt);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  host->PlayFrame(kFrame);
  PushFocus(false);
  host->PlayFrame(kFrame);
  EXPECT_TRUE(host->play().paused());
  PushFocus(true);
  host->PlayFrame(kFrame);
  EXPECT_TRUE(host->play().paused()) << "back in focus, the player resumes when ready";
  PushKey(SDLK_ESCAPE);
  host->PlayFrame(kFrame);
  EXPECT_FALSE(host->play().paused());
}

TEST_F(DesktopWindowTest, TheSoundButtonAndMToggleTheSoundAndTheGameNeverHearsTheButton) {
  for (const Hand& hand : kHands) {
    SCOPED_TRACE(hand.what);
    auto host = Open(std::nullopt);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    host->PlayFrame(kFrame);
    EXPECT_FALSE(host->play().muted());
    TapControl(hand, *host, presentation::Overlay::Control::Sound);
    EXPECT_TRUE(host->play().muted());
    // The tap was the window's: the start screen still waits for the first press.
    EXPECT_EQ(game::UIManager::Instance->gameState(), game::GameState::Start);
    PushKey(SDLK_m);
    host->PlayFrame(kFrame);
    EXPECT_FALSE(host->play().muted());
  }
}

}  // namespace
