// The HUD and the screens laid out on players' screens, measured from the layout itself: on
// portrait phones from 16:9 to 21:9, at one and three device pixels per point, held sideways,
// and in a 16:9 desktop window, at both text sizes, at the busiest moments (play on level 12
// with its widest shares, the full board of the win screen, the lose screen after a rival's
// knock-out, the start screen with its tips, the pause panel), with and without the page's
// vibration switch: every text at least 16 points (1.5 times that at the large size), every
// control at least 48 points, all inside the safe area and none over another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "look/font_metrics.h"
#include "look/match_snapshot.h"
#include "look/overlay.h"
#include "look/screen_layout.h"
#include "look/ui_canvas.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "rivals/enemy.h"
#include "scene/content.h"
#include "support/floor_fixture.h"

namespace {

using presentation::Overlay;
using presentation::OverlayState;
using presentation::PixelRect;
using presentation::TextSize;
using presentation::UiCanvas;
using Control = Overlay::Control;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// A player's screen: its size in points, its pixels per point and its safe-area insets
/// [points].
struct Screen {
  const char* name;
  float width, height, pixelsPerPoint;
  float top = 0, right = 0, bottom = 0, left = 0;
};

const Screen kScreens[] = {
    {"390x844 phone, 3 pixels a point", 390, 844, 3, 47, 0, 34, 0},
    {"390x844 phone, 1 pixel a point", 390, 844, 1, 47, 0, 34, 0},
    {"16:9 phone", 375, 667, 2, 20, 0, 0, 0},
    {"20:9 phone", 412, 915, 2.625f, 24, 0, 16, 0},
    {"21:9 phone", 360, 840, 3, 30, 0, 20, 0},
    {"390x844 phone held sideways", 844, 390, 3, 0, 47, 21, 47},
    {"16:9 desktop window", 1280, 720, 1},
    {"the desktop's own portrait window", 540, 960, 1},
};

/// A named box on the screen [pixels], for overlap messages.
struct Box {
  std::string name;
  PixelRect rect;
};

bool Overlap(const PixelRect& a, const PixelRect& b) {
  constexpr float e = 0.5f;
  return a.left + e < b.left + b.width && b.left + e < a.left + a.width && a.bottom + e < b.bottom + b.height &&
         b.bottom + e < a.bottom + a.height;
}

bool Inside(const PixelRect& r, const PixelRect& area) {
  constexpr float e = 0.5f;
  return r.left >= area.left - e && r.bottom >= area.bottom - e && r.left + r.width <= area.left + area.width + e &&
         r.bottom + r.height <= area.bottom + area.height + e;
}

/// Where a drawn text's letters reach [pixels]: its widest line's advance wide, and its size
/// tall for each line (lines stand 1.2 sizes apart).
PixelRect TextBox(const presentation::TextPlace& place, const std::string& text, const presentation::FontMetrics& font) {
  float width = font.WidthPerEm(text) * place.size;
  if (!place.lines.empty()) {
    width = 0.0f;
    for (const std::string& line : place.lines) width = std::max(width, font.WidthPerEm(line) * place.size);
  }
  const float lines = static_cast<float>(std::max<std::size_t>(place.lines.size(), 1));
  const float height = place.size * (1.0f + 1.2f * (lines - 1.0f));
  const float left = place.centred ? place.anchor.x - width * 0.5f : place.anchor.x;
  return {left, place.anchor.y - height * 0.5f, width, height};
}

class ScreenLayoutTest : public testing_support::FloorTest {
 protected:
  struct Laid {
    UiCanvas canvas{1080, 1920};
    float point = 1;
  };

  /// The scene as it stands now, laid out on `screen` at `size`.
  Laid Lay(const Screen& screen, TextSize size) {
    Laid laid;
    laid.point = screen.pixelsPerPoint;
    const float p = screen.pixelsPerPoint;
    laid.canvas.SetScreen(static_cast<int>(screen.width * p), static_cast<int>(screen.height * p));
    laid.canvas.SetEdges(screen.top * p, screen.right * p, screen.bottom * p, screen.left * p);
    laid.canvas.SetPoint(p);
    laid.canvas.SetTextSize(size);
    const scene::UiContent& ui = host().content().ui;
    layout_.Arrange(host().engine(), presentation::MatchSnapshot::Take(host().engine()), {ui.tips, ui.knockedOutBy},
                    laid.canvas);
    return laid;
  }

  /// Every text of the scene that shows, with where it is drawn.
  std::vector<std::pair<const platform::Text*, presentation::TextPlace>> Texts(const UiCanvas& canvas) {
    std::vector<std::pair<const platform::Text*, presentation::TextPlace>> texts;
    UiCanvas::VisitActive(host().engine(), [&](const platform::Object& o) {
      const auto* text = o.GetComponent<platform::Text>();
      if (!text || !text->enabled() || text->text().empty()) return;
      const presentation::TextPlace* place = canvas.PlaceOf(*text);
      EXPECT_NE(place, nullptr) << "'" << text->text() << "' was not laid out";
      if (place) texts.emplace_back(text, *place);
    });
    return texts;
  }

  /// Checks everything a player reads and presses on `laid` now, with the window's controls
  /// as `overlay` shows them.
  void ExpectReadableAndPressable(const Laid& laid, const OverlayState& overlay, TextSize size) {
    const UiCanvas& canvas = laid.canvas;
    const float least = UiCanvas::kLeastText * laid.point * (size == TextSize::Large ? UiCanvas::kLargeText : 1.0f);
    const PixelRect safe = canvas.safeArea();
    std::vector<Box> controls, boxes;
    // The scene's controls and the images that hold texts or bars.
    UiCanvas::VisitActive(host().engine(), [&](const platform::Object& o) {
      const auto* image = o.GetComponent<platform::Image>();
      if (!image || !image->enabled()) return;
      const PixelRect r = canvas.RectOf(*image);
      EXPECT_TRUE(Inside(r, safe)) << o.name() << " leaves the safe area";
      if (o.GetComponent<platform::Button>()) controls.push_back({o.name(), r});
      else boxes.push_back({o.name(), r});
    });
    for (const Control c : {Control::Sound, Control::VibrationSwitch, Control::Pause, Control::Settings,
                            Control::Resume, Control::Quit, Control::PanelSettings})
      if (Overlay::Shown(c, overlay)) controls.push_back({"control " + std::to_string(static_cast<int>(c)), Overlay::RectOf(c, canvas)});
    for (const Box& c : controls) {
      EXPECT_GE(c.rect.width, UiCanvas::kLeastControl * laid.point - 0.01f) << c.name;
      EXPECT_GE(c.rect.height, UiCanvas::kLeastControl * laid.point - 0.01f) << c.name;
      EXPECT_TRUE(Inside(c.rect, safe)) << c.name << " leaves the safe area";
    }
    // The corner buttons stay where they are over the pause panel, which dims all else.
    if (overlay.paused) return;
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(Overlap(controls[i].rect, controls[j].rect)) << controls[i].name << " and " << controls[j].name;

    // Texts: large enough, inside their box, and clear of every other text and box.
    std::vector<Box> letters;
    for (const auto& [text, place] : Texts(canvas)) {
      EXPECT_GE(place.size, least - 0.01f) << "'" << text->text() << "'";
      // A control's label lies on it.
      if (const platform::Object* owner = text->object().parent(); owner && owner->GetComponent<platform::Button>()) {
        EXPECT_TRUE(Inside(TextBox(place, text->text(), font_), canvas.RectOf(*owner->GetComponent<platform::Image>())))
            << "'" << text->text() << "' is off its button";
      }
      const PixelRect box = TextBox(place, text->text(), font_);
      EXPECT_TRUE(Inside(box, safe)) << "'" << text->text() << "' leaves the safe area";
      letters.push_back({"'" + text->text() + "'", box});
    }
    const presentation::Places& places = canvas.places();
    if (!places.knockOutLines.empty()) {
      EXPECT_GE(places.knockOutSize, least - 0.01f);
      EXPECT_TRUE(Inside(places.knockOut, safe)) << "who knocked the player out leaves the safe area";
      boxes.push_back({"who knocked the player out", places.knockOut});
      for (const std::string& line : places.knockOutLines)
        EXPECT_LE(font_.WidthPerEm(line) * places.knockOutSize, places.knockOut.width) << line;
    }
    if (!places.tipLines.empty()) {
      EXPECT_GE(places.tipSize, least - 0.01f);
      EXPECT_TRUE(Inside(places.tip, safe)) << "the tips leave the safe area";
      boxes.push_back({"the tips", places.tip});
      for (const auto& tip : places.tipLines) {
        EXPECT_LE(static_cast<float>(tip.size()) * places.tipSize * 1.2f, places.tip.height);
        for (const std::string& line : tip) EXPECT_LE(font_.WidthPerEm(line) * places.tipSize, places.tip.width) << line;
      }
    }
    for (std::size_t i = 0; i < letters.size(); ++i) {
      for (std::size_t j = i + 1; j < letters.size(); ++j)
        EXPECT_FALSE(Overlap(letters[i].rect, letters[j].rect)) << letters[i].name << " and " << letters[j].name;
      for (const Box& c : controls) {
        if (c.name.rfind("control", 0) == 0) {
          EXPECT_FALSE(Overlap(letters[i].rect, c.rect)) << letters[i].name << " under " << c.name;
        }
      }
    }
    // The result screen's card lies behind its title and board alone.
    const platform::Object* panel = presentation::MatchSnapshot::Take(host().engine()).resultPanel;
    for (const PixelRect& card : places.cards) {
      for (const Box& c : controls) EXPECT_FALSE(Overlap(card, c.rect)) << "the card covers " << c.name;
      for (const auto& [text, place] : Texts(canvas)) {
        bool onPanel = false;
        for (const platform::Object* o = &text->object(); o; o = o->parent()) onPanel |= o == panel;
        if (!onPanel) {
          EXPECT_FALSE(Overlap(card, TextBox(place, text->text(), font_))) << "the card covers '" << text->text() << "'";
        }
      }
    }
    // Boxes (bars, rows, the window's own texts) apart from each other and from the controls.
    boxes.insert(boxes.end(), controls.begin(), controls.end());
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(Overlap(boxes[i].rect, boxes[j].rect)) << boxes[i].name << " and " << boxes[j].name;
  }

  /// Every screen, both text sizes, with and without the page's vibration switch beside the
  /// sound button; and the large size makes every text 1.5 times as tall.
  template <typename Screens = decltype(kScreens)>
  void ExpectEveryScreen(OverlayState overlay, const Screens& screens = kScreens) {
    for (const bool vibrationSwitch : {false, true}) {
      SCOPED_TRACE(vibrationSwitch ? "with the page's vibration switch" : "without a vibration switch");
      overlay.vibration = vibrationSwitch;
      layout_.SetVibrationSwitch(vibrationSwitch);
      for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        Laid normal = Lay(screen, TextSize::Normal);
        {
          SCOPED_TRACE("normal text");
          ExpectReadableAndPressable(normal, overlay, TextSize::Normal);
        }
        Laid large = Lay(screen, TextSize::Large);
        {
          SCOPED_TRACE("large text");
          ExpectReadableAndPressable(large, overlay, TextSize::Large);
        }
        const auto before = Texts(normal.canvas), after = Texts(large.canvas);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t k = 0; k < before.size(); ++k)
          EXPECT_GE(after[k].second.size, before[k].second.size * UiCanvas::kLargeText - 0.01f) << before[k].first->text();
      }
    }
  }

  void StoreLevel(int level) { platform::Settings(data_.path()).SetInt("level", level); }
  /// Level 12's floor with every painter holding a share of two decimals: the widest texts.
  std::vector<testing_support::Patch> BusyFloor() {
    const game::Level& level = *game::GameManager::selectedLevel;
    std::vector<testing_support::Patch> patches = {{level.mainMapColor, 40000}};
    int pixels = 30011;
    for (const platform::Color32 c : level.enemyMapColors) patches.push_back({c, pixels -= 3007});
    return patches;
  }

  presentation::FontMetrics font_{kFont};
  presentation::ScreenLayout layout_{font_};
};

// The window's own controls as each screen shows them.
OverlayState Playing() {
  OverlayState o;
  o.playing = true;
  return o;
}
OverlayState StartScreen() {
  OverlayState o;
  o.start = true;
  o.muted = true;
  return o;
}
OverlayState PausePanel() {
  OverlayState o = Playing();
  o.paused = true;
  return o;
}

TEST_F(ScreenLayoutTest, PlayOnTheBusiestLevelReadsAndPressesOnEveryScreen) {
  StoreLevel(12);
  StartPlaying();
  MeasureFloor(BusyFloor());
  ExpectEveryScreen(Playing());
}

// A phone 320 points wide: the level's text at the large size reaches as far as the page's
// vibration switch, and goes below it.
TEST_F(ScreenLayoutTest, PlayOnTheNarrowestPhoneKeepsClearOfThePagesVibrationSwitch) {
  StoreLevel(12);
  StartPlaying();
  MeasureFloor(BusyFloor());
  const Screen narrow[] = {{"320x568 phone", 320, 568, 2, 20, 0, 0, 0}};
  ExpectEveryScreen(Playing(), narrow);
}

TEST_F(ScreenLayoutTest, TheWinBoardOfEightPaintersReadsAndPressesOnEveryScreen) {
  StoreLevel(12);
  StartPlaying();
  screens().time = 2.5f;
  MeasureFloor(BusyFloor());
  ASSERT_TRUE(host().RunUntil([&] { return screens().winPanel->activeSelf(); }, 240));
  Frames(30);
  ExpectEveryScreen(OverlayState{});
}

TEST_F(ScreenLayoutTest, TheLoseScreenAfterARivalsKnockOutReadsAndPressesOnEveryScreen) {
  StoreLevel(12);
  StartPlaying();
  MeasureFloor(BusyFloor());
  // Violet's is the longest name of the level, on the line that says who did it.
  const auto violet = std::find_if(match().enemies.begin(), match().enemies.end(),
                                   [](const game::Enemy* e) { return e->displayName == "Violet"; });
  ASSERT_NE(violet, match().enemies.end());
  player().KnockOut(**violet);
  screens().hideLoseLeaderBoard = true;
  screens().SetGameState(game::GameState::Lose);
  host().engine().CallLater(match(), "Lose", 1.0f);
  ASSERT_TRUE(host().RunUntil([&] { return screens().losePanel->activeSelf(); }, 240));
  ExpectEveryScreen(OverlayState{});
}

TEST_F(ScreenLayoutTest, TheStartScreenAndThePausePanelReadAndPressOnEveryScreen) {
  StoreLevel(12);
  StartMatch(std::nullopt);
  Frames(2);
  ASSERT_EQ(screens().gameState(), game::GameState::Start);
  ExpectEveryScreen(StartScreen());
  ExpectEveryScreen(PausePanel());
}

}  // namespace
