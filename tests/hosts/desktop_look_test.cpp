// What a player sees in the window, read back from screenshots of real matches: who is who
// (rivals' bodies in their colours, the player's ring while it hides in its paint), bars whose
// fill follows the shares, an arena that fills the screen, and the start and knock-out screens
// saying what they must; on a window wider than the game frame, nothing of the arena beside it;
// the floor sent to the GPU bit by bit showing what it shows sent whole.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/desktop_window_fixture.h"
#include "hosts/play/play_host.h"
#include "look/gl_renderer.h"
#include "look/view_frame.h"
#include "match/game_manager.h"
#include "platform/core/object.h"
#include "platform/core/trace.h"
#include "platform/fx/particle_system.h"
#include "platform/paint/paint_decal.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "scene/content.h"
#include "screens/ui_manager.h"

namespace {

using namespace desktop_testing;

constexpr Color32 kWhite{255, 255, 255, 255};

Color32 To32(platform::ColorF c) { return platform::ToColor32(c); }

// Runs the match without drawing until `done` holds (at most `seconds` of it), then draws.
template <typename Done>
bool PlayUntil(hosts::DesktopHost& host, Done done, double seconds) {
  const bool met = host.session().RunUntil(done, static_cast<int>(seconds * 60));
  host.Redraw();
  return met;
}

TEST_F(DesktopWindowTest, EachRivalsBodyWearsItsDisplayColour) {
  auto host = OpenAutopilot(3);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  host->StepFrames(3);
  // Every rival stood in a row in front of the player, where the camera sees them whole.
  const Vec3 player = game::Player::Instance->object().transform().Position();
  std::vector<const game::Enemy*> rivals;
  for (platform::Component* c : host->engine().components())
    if (auto* rival = dynamic_cast<game::Enemy*>(c)) rivals.push_back(rival);
  ASSERT_GE(rivals.size(), 4u);
  for (std::size_t k = 0; k < rivals.size(); ++k)
    const_cast<game::Enemy*>(rivals[k])->object().transform().SetPosition(
        player + Vec3(-3.3f + 2.2f * static_cast<float>(k), 0.8f, -2.0f));
  host->Redraw();
  const Png png = Screenshot(*host);
  for (const game::Enemy* rival : rivals) {
    SCOPED_TRACE(rival->displayName);
    const Color32 color = To32(rival->paint->color());
    const Vec2 at = OnScreen(*host, rival->object().transform().Position(), png);
    const int body = png.CountIf(at, 12, [&](int x, int y) { return png.SameHue(x, y, color); });
    EXPECT_GT(body, 200) << "the body at (" << at.x << ", " << at.y << ") is not in the rival's colour";
    // No rival wears a plain slate grey: each body shows its own colour.
    EXPECT_EQ(png.CountNear(at, 12, Color32{60, 60, 70, 255}, 12), 0);
  }
}

TEST_F(DesktopWindowTest, TheRingUnderThePlayerShowsWhileItHidesInItsPaint) {
  auto host = OpenAutopilot(1);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  ASSERT_TRUE(PlayUntil(*host, [] { return game::Player::Instance->isDiving; }, 30.0)) << "the bot never dived";
  ASSERT_FALSE(game::Player::Instance->renderer->enabled()) << "a diving player's body is hidden";
  const Png png = Screenshot(*host);
  const Vec3 feet = game::Player::Instance->object().transform().Position();
  const Vec2 at = OnScreen(*host, Vec3(feet.x, 0.0f, feet.z), png);
  // White all round where the player is, in its paint: the ring.
  for (const Vec3 side : {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 0, 1)}) {
    const Vec2 rim = OnScreen(*host, Vec3(feet.x, 0.0f, feet.z) + side * presentation::GlRenderer::kMarkerRadius, png);
    EXPECT_GT(png.CountIf(rim, 3, [&](int x, int y) { return png.Near(x, y, kWhite, 40); }), 5)
        << "no ring on the side (" << side.x << ", " << side.z << ")";
  }
  EXPECT_GT(png.CountIf(at, 6, [&](int x, int y) { return png.Bluish(x, y); }), 40) << "the paint it hides in";
}

TEST_F(DesktopWindowTest, EachBarsFillIsAsLongAsItsShareAgainstTheLeader) {
  auto host = OpenAutopilot(1, 2);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  host->session().StepFrames(60 * 13);
  host->Redraw();
  const Png png = Screenshot(*host);
  const presentation::MatchSnapshot& snapshot = host->play().snapshot();
  ASSERT_EQ(snapshot.bars.size(), 4u);
  ASSERT_GT(snapshot.leaderShare, 0.0f) << "no measurement yet";
  struct Fill {
    float share;
    float length;  // from the bar's left edge to the end of its colour [pixels]
  };
  std::vector<Fill> fills;
  for (const presentation::BarLook& bar : snapshot.bars) {
    const presentation::PixelRect r = host->play().canvas().RectOf(*bar.image);
    const Color32 color = To32(bar.image->color());
    // Along a row below the letters and their outline (a descender's reaches lower than a
    // tenth of the bar), the last pixel of the painter's colour ends the fill.
    const int y = png.height - 1 - static_cast<int>(r.bottom + r.height * 0.08f);
    int end = static_cast<int>(r.left);
    for (int x = static_cast<int>(r.left); x < static_cast<int>(r.left + r.width); ++x)
      if (png.SameHue(x, y, color)) end = x;
    fills.push_back({bar.share, static_cast<float>(end) - r.left});
    SCOPED_TRACE(bar.share);
    if (bar.share == snapshot.leaderShare) {
      EXPECT_GT(end - r.left, r.width * 0.95f) << "the leader's bar is full";
    }
  }
  std::sort(fills.begin(), fills.end(), [](const Fill& a, const Fill& b) { return a.share < b.share; });
  for (std::size_t k = 1; k < fills.size(); ++k) {
    SCOPED_TRACE("shares " + std::to_string(fills[k - 1].share) + " and " + std::to_string(fills[k].share));
    EXPECT_LE(fills[k - 1].length, fills[k].length + 2.0f);
    if (fills[k].share > fills[k - 1].share * 1.2f + 0.2f) {
      EXPECT_LT(fills[k - 1].length, fills[k].length);
    }
  }
  EXPECT_GT(fills.back().length, fills.front().length + 20.0f) << "the shares differ, so do the fills";
}

TEST_F(DesktopWindowTest, EveryFiveSecondsOfAMatchTheArenaAndItsSurroundFillTheScreen) {
  for (const int level : {1, 8}) {
    SCOPED_TRACE("level " + std::to_string(level));
    auto host = OpenAutopilot(level, 3);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    const scene::Content& content = host->session().content();
    // Empty background: the sky behind everything, and the flat fog plane under it all.
    std::vector<Color32> background = content.match.fogColors;
    background.push_back(content.arena.fogColor);
    background.push_back(To32(presentation::GlRenderer::SkyColor()));
    for (int shot = 0; shot <= 9; ++shot) {
      if (shot > 0) host->session().StepFrames(300);
      host->Redraw();
      const Png png = Screenshot(*host);
      int empty = 0;
      for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
          empty += std::any_of(background.begin(), background.end(), [&](Color32 c) { return png.Near(x, y, c, 5); });
      const double share = static_cast<double>(empty) / (png.width * png.height);
      EXPECT_LT(share, 0.02) << "at " << shot * 5 << " s the screen shows " << share * 100 << "% background";
    }
  }
}

// The floor goes up to the GPU by the boxes painted since the last frame. Seconds of a busy
// match drawn frame by frame show exactly what the same match shows when its floor goes up
// whole at the end (the same frames run undrawn, the look following them), in both colour
// modes (the second maps the colours on the way).
TEST_F(DesktopWindowTest, TheFloorSentBitByBitShowsWhatItShowsSentWhole) {
  constexpr float kFrame = 1.0f / 60.0f;
  for (const std::string_view mode : {"default", "distinct"}) {
    SCOPED_TRACE(std::string(mode) + " colours");
    std::vector<std::uint8_t> shots[2];
    for (const bool drawEachFrame : {true, false}) {
      platform::Settings(data_.path()).SetWord("colorMode", mode);
      auto host = OpenAutopilot(12, 2);
      if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
      for (int frame = 0; frame < 360; ++frame) host->play().PlayFrame(kFrame, drawEachFrame);
      host->Redraw();
      shots[drawEachFrame ? 0 : 1] = host->ReadWindow().rgba;
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < shots[0].size(); ++i) differing += shots[0][i] != shots[1][i];
    EXPECT_EQ(differing, 0u) << "of " << shots[0].size() << " channel values";
  }
}

// A 16:9 window: the game frame's 9:16 stands in its middle, the backdrop on both sides.
class WideWindowTest : public DesktopWindowTest {
 protected:
  static constexpr int kWidth = 1280, kHeight = 720;

  // A host on level 1 in the wide window, the motion as chosen, the window's own pointer
  // steering; nullptr as Open() gives it.
  std::unique_ptr<hosts::DesktopHost> OpenWide(bool reducedMotion, int width = kWidth, int height = kHeight) {
    std::ofstream(data_.path() / "settings.json", std::ios::trunc)
        << R"({"level": 1, "reducedMotion": ")" << (reducedMotion ? "on" : "off") << "\"}";
    hosts::DesktopOptions o;
    o.session = testing_support::MatchOptions(data_);
    o.screenshotFile = ShotPath();
    o.windowWidth = width;
    o.windowHeight = height;
    auto host = std::make_unique<hosts::DesktopHost>(std::move(o));
    if (!host->OpenWindow(&problem_)) return nullptr;
    host->Start();
    return host;
  }

  // A click in the middle starts the match; a few frames of play follow.
  static void StartPlay(hosts::DesktopHost& host, int width = kWidth, int height = kHeight) {
    host.PlayFrame(kFrame);
    PushMouse(SDL_MOUSEBUTTONDOWN, width / 2, height / 2);
    PushMouse(SDL_MOUSEBUTTONUP, width / 2, height / 2);
    for (int i = 0; i < 10; ++i) host.PlayFrame(kFrame);
  }

  static presentation::ViewFrame FrameOf(hosts::DesktopHost& host) {
    return presentation::ViewFrame(host.engine().render().mainCamera()->aspect, kWidth, kHeight);
  }

  // Pixels beside the game frame (or inside it) that differ between two shots by more than a
  // shade.
  static int Differing(const presentation::ViewFrame& frame, const Png& a, const Png& b, bool beside = true) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        if ((x >= frame.left() && x < frame.left() + frame.width()) == beside) continue;
        const unsigned char* p = &a.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4];
        const unsigned char* q = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
        n += std::abs(p[0] - q[0]) > 40 || std::abs(p[1] - q[1]) > 40 || std::abs(p[2] - q[2]) > 40;
      }
    return n;
  }

  static constexpr float kFrame = 1.0f / 60.0f;
};

TEST_F(WideWindowTest, TheWinScreensConfettiFallsOverTheGameFrameAlone) {
  // The same won match with confetti and without (reduced motion): beside the frame the two
  // are the same.
  Png shots[2];
  presentation::ViewFrame frame(9.0f / 16.0f, kWidth, kHeight);
  for (const bool reduced : {false, true}) {
    auto host = OpenWide(reduced);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    StartPlay(*host);
    ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);
    game::GameManager::Instance->Win();
    for (int i = 0; i < 150; ++i) host->PlayFrame(kFrame);
    ASSERT_EQ(host->play().snapshot().screen, presentation::MatchSnapshot::Screen::Win);
    EXPECT_EQ(host->play().look().confetti().empty(), reduced);
    frame = FrameOf(*host);
    shots[reduced ? 1 : 0] = Screenshot(*host);
  }
  ASSERT_GT(frame.left(), 100) << "the game frame leaves room beside it";
  EXPECT_EQ(Differing(frame, shots[0], shots[1]), 0);
}

// Where the letters of every text the window shows lie [pixels, y up]: its widest line's
// advance wide, its lines tall.
std::vector<presentation::PixelRect> TextBoxes(hosts::DesktopHost& host) {
  std::vector<presentation::PixelRect> boxes;
  const presentation::UiCanvas& canvas = host.play().canvas();
  presentation::UiCanvas::VisitActive(host.engine(), [&](const platform::Object& o) {
    const auto* text = o.GetComponent<platform::Text>();
    if (!text || !text->enabled() || text->text().empty()) return;
    const presentation::TextPlace* place = canvas.PlaceOf(*text);
    if (!place) return;
    float width = host.play().fontMetrics().WidthPerEm(text->text()) * place->size;
    for (const std::string& line : place->lines)
      width = std::max(width, host.play().fontMetrics().WidthPerEm(line) * place->size);
    const float lines = static_cast<float>(std::max<std::size_t>(place->lines.size(), 1));
    const float height = place->size * 1.2f * lines;
    const float left = place->centred ? place->anchor.x - width * 0.5f : place->anchor.x;
    boxes.push_back({left, place->anchor.y - height * 0.5f, width, height});
  });
  return boxes;
}

TEST_F(WideWindowTest, TheWinScreensTextsReadOverItsConfetti) {
  // The same won match with confetti and without (reduced motion), in the desktop's own
  // window, shot after shot as the confetti falls past the level's text and the board: every
  // letter's white is the same in both.
  constexpr int kPortraitWidth = 540, kPortraitHeight = 960;
  std::vector<Png> shots[2];
  std::vector<presentation::PixelRect> boxes;
  for (const bool reduced : {false, true}) {
    auto host = OpenWide(reduced, kPortraitWidth, kPortraitHeight);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    StartPlay(*host, kPortraitWidth, kPortraitHeight);
    ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);
    game::GameManager::Instance->Win();
    for (int i = 0; i < 60; ++i) host->PlayFrame(kFrame);
    for (int shot = 0; shot < 8; ++shot) {
      for (int i = 0; i < 15; ++i) host->PlayFrame(kFrame);
      shots[reduced ? 1 : 0].push_back(Screenshot(*host));
    }
    ASSERT_NE(host->play().snapshot().resultPanel, nullptr);
    boxes = TextBoxes(*host);
  }
  ASSERT_FALSE(boxes.empty());
  int letters = 0, covered = 0;
  for (std::size_t k = 0; k < shots[0].size(); ++k) {
    const Png &withConfetti = shots[0][k], &without = shots[1][k];
    for (const presentation::PixelRect& box : boxes)
      for (int y = std::max(0, without.height - 1 - static_cast<int>(box.bottom + box.height));
           y <= std::min(without.height - 1, without.height - 1 - static_cast<int>(box.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(box.left)); x <= std::min(without.width - 1, static_cast<int>(box.left + box.width)); ++x) {
          if (!without.Near(x, y, kWhite, 20)) continue;
          ++letters;
          covered += !withConfetti.Near(x, y, kWhite, 40);
        }
  }
  ASSERT_GT(letters, 1000) << "the texts' letters are found";
  EXPECT_EQ(covered, 0) << "of " << letters << " letters' pixels, some lie under confetti";
}

TEST_F(WideWindowTest, SpraysAndSplashesAtTheGameFramesEdgeStayInsideIt) {
  auto host = OpenWide(false);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  StartPlay(*host);
  ASSERT_EQ(game::UIManager::Instance->gameState(), game::GameState::Play);
  // A spray of large drops, standing still, where the frame's left edge cuts the arena.
  const platform::Camera& camera = *host->engine().render().mainCamera();
  const presentation::ViewFrame frame = FrameOf(*host);
  const platform::Mat4 view = frame.WindowViewProjection(camera, Vec2(0.0f));
  const Vec3 right = camera.object().transform().Rotation() * platform::kWorldRight;
  const Vec3 middle = host->play().snapshot().player()->feet + Vec3(0.0f, 1.0f, 0.0f);
  const auto windowX = [&](float along) {
    const glm::vec4 clip = view * glm::vec4(middle + right * along, 1.0f);
    return (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(kWidth);
  };
  float near = 0.0f, far = -100.0f;
  for (int i = 0; i < 40; ++i) {
    const float mid = (near + far) * 0.5f;
    (windowX(mid) > static_cast<float>(frame.left()) ? near : far) = mid;
  }
  platform::ParticleSettings spray;
  spray.emissionRate = 0.0f;
  spray.burstCount = 30;
  spray.lifetime = 60.0f;
  spray.startSpeed = 0.0f;
  spray.gravity = 0.0f;
  spray.startSize = 2.0f;
  spray.playOnAwake = true;
  spray.loop = false;
  spray.color = {1.0f, 0.0f, 1.0f, 1.0f};
  platform::Object& edge = host->engine().CreateObject("spray at the frame's edge");
  edge.transform().SetPosition(middle + right * near);
  auto& system = edge.AddComponent<platform::ParticleSystem>(spray);
  host->PlayFrame(kFrame);
  host->PlayFrame(kFrame);
  ASSERT_FALSE(system.particles().empty());
  // Held still on the pause panel: drawn with the spray, then without it.
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&escape);
  host->PlayFrame(kFrame);
  ASSERT_TRUE(host->play().paused());
  host->Redraw();
  const Png with = Screenshot(*host);
  system.SetEnabled(false);
  host->Redraw();
  const Png without = Screenshot(*host);
  ASSERT_GT(Differing(frame, with, without, false), 0) << "the spray shows in the frame";
  EXPECT_EQ(Differing(frame, with, without), 0);
}

TEST_F(DesktopWindowTest, TheStartScreenMovesItsDragHintAndTurnsItsTips) {
  hosts::InputScript nobody;  // nobody presses: the start screen stays
  auto host = Open(nobody);
  if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
  const presentation::UiCanvas& canvas = host->play().canvas();
  const float top = canvas.referenceHeight() * 0.5f;
  const Vec2 hint = canvas.ToScreen(Vec2(0, -top * 0.5f));
  const Vec2 finger = canvas.ToScreen(Vec2(0, -top * 0.5f - 150.0f));
  const Vec2 tip = canvas.ToScreen(Vec2(0, -top * 0.5f - 330.0f));
  constexpr Color32 kFingerBlue{33, 117, 255, 255};
  auto fingerSide = [&](const Png& png) {
    const int left = png.CountIf(finger - Vec2(60, 0), 45, [&](int x, int y) { return png.Near(x, y, kFingerBlue, 30); });
    const int right = png.CountIf(finger + Vec2(60, 0), 45, [&](int x, int y) { return png.Near(x, y, kFingerBlue, 30); });
    return right - left;
  };
  std::vector<int> sides;
  std::vector<Png> shots;
  // A second and a half apart: the finger has swung across, and the next tip is up.
  for (const int frames : {100, 110, 110}) {
    host->StepFrames(frames);
    shots.push_back(Screenshot(*host));
    sides.push_back(fingerSide(shots.back()));
  }
  EXPECT_EQ(game::UIManager::Instance->gameState(), game::GameState::Start);
  for (const Png& png : shots)
    EXPECT_GT(png.CountNear(hint, 25, kWhite, 2), 150) << "the drag hint";
  EXPECT_TRUE(*std::min_element(sides.begin(), sides.end()) < 0 && *std::max_element(sides.begin(), sides.end()) > 0)
      << "the finger should swing from side to side";
  auto tipInk = [&](const Png& png) { return png.CountIf(tip, 40, [&](int x, int y) { return png.Near(x, y, kWhite, 40); }); };
  EXPECT_GT(tipInk(shots[0]), 60) << "a tip";
  // Another tip: the same place reads differently.
  int changed = 0;
  for (int dy = -12; dy <= 12; ++dy)
    for (int dx = -240; dx <= 240; ++dx) {
      const int x = static_cast<int>(tip.x) + dx, y = shots[0].height - 1 - static_cast<int>(tip.y) + dy;
      changed += shots[0].Near(x, y, kWhite, 40) != shots[2].Near(x, y, kWhite, 40);
    }
  EXPECT_GT(changed, 200) << "the tips should turn";
}

TEST_F(DesktopWindowTest, TheLoseScreenSaysWhoKnockedThePlayerOut) {
  // The bot loses most matches of a later level to a rival's knock-out: the first of them.
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    auto host = OpenAutopilot(8, seed);
    if (!host) GTEST_SKIP() << "no offscreen GL ES window here: " << problem_;
    ASSERT_TRUE(PlayUntil(*host, [] { return game::UIManager::Instance->winPanel->activeSelf() ||
                                             game::UIManager::Instance->losePanel->activeSelf(); }, 60.0));
    const auto knockouts = testing_support::Events(host->session().trace(), "knockout");
    if (knockouts.empty() || knockouts.back()["by"] != "rival") continue;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string by = knockouts.back()["name"];
    EXPECT_EQ(host->play().snapshot().knockedOutBy, by);
    Color32 color{};
    for (const presentation::PainterLook& p : host->play().snapshot().painters)
      if (p.name == by) color = To32(p.color);
    const Png png = Screenshot(*host);
    const presentation::UiCanvas& canvas = host->play().canvas();
    // Where the layout put it: under the title, above the player's row.
    const presentation::PixelRect placed = canvas.places().knockOut;
    const Vec2 line(placed.left + placed.width * 0.5f, placed.bottom + placed.height * 0.5f);
    EXPECT_GT(line.y, canvas.ToScreen(Vec2(0.0f, 0.0f)).y) << "in the upper half of the screen";
    // The line stands on a pill in the colour of the one who did it, in white letters.
    EXPECT_GT(png.CountIf(line, 18, [&](int x, int y) { return png.SameHue(x, y, color); }), 300);
    EXPECT_GT(png.CountNear(line, 18, kWhite, 10), 150);
    return;
  }
  FAIL() << "no match of the eight ended in a rival's knock-out";
}

}  // namespace
