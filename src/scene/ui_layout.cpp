#include "scene/ui_layout.h"

#include <initializer_list>
#include <string>

#include "match/game_manager.h"
#include "match/object_names.h"
#include "match/trace_event.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/render/color.h"
#include "platform/ui/vertical_list.h"
#include "scene/content.h"
#include "screens/ui_manager.h"

namespace scene {

using platform::Engine;
using platform::Object;
using platform::Vec3;

namespace {

// The result screens' controls: go on (green), the same again (blue), try again (orange).
constexpr platform::Color32 kGo{52, 199, 89, 255};
constexpr platform::Color32 kAgain{47, 128, 237, 255};
constexpr platform::Color32 kRetry{255, 149, 0, 255};

// Widget positions are in pixels of the reference screen, from its centre, y up.
Object& Widget(Engine& e, Object& parent, const std::string& name, Vec3 at) {
  Object& o = e.CreateObject(name, &parent);
  o.transform().localPosition = at;
  return o;
}

// A HUD widget named in the trace: each change of its text or colour is a trace line.
void TraceChanges(platform::Text& t, const std::string& widget) {
  t.onChanged = [widget](const platform::Text& text) {
    game::trace::Emit(text.engine().trace(), game::trace::kText, widget, text.text());
  };
}

void TraceChanges(platform::Image& image, const std::string& widget) {
  image.onChanged = [widget](const platform::Image& i) {
    const platform::Color32 c = platform::ToColor32(i.color());
    game::trace::Emit(i.engine().trace(), game::trace::kColor, widget,
                      platform::TraceFields::array({c.r, c.g, c.b, c.a}));
  };
}

platform::Text& Label(Engine& e, Object& parent, const std::string& name, Vec3 at,
                      const std::string& text, float size, const std::string& traceName = "") {
  platform::Text& t = Widget(e, parent, name, at).AddComponent<platform::Text>();
  t.SetInitialText(text);
  t.fontSize = size;
  t.align = platform::TextAlign::Center;
  if (!traceName.empty()) TraceChanges(t, traceName);
  return t;
}

Object& Panel(Engine& e, Object& canvas, const std::string& name) {
  Object& panel = Widget(e, canvas, name, Vec3(0));
  panel.SetActive(false);
  return panel;
}

// One standings bar: a tinted image with the painter's text on it.
void Bar(Engine& e, Object& parent, const std::string& name, Vec3 at, float height,
         const std::string& textTrace, const std::string& colorTrace, platform::Text** text,
         platform::Image** image) {
  Object& bar = Widget(e, parent, name, at);
  *image = &bar.AddComponent<platform::Image>();
  (*image)->width = 460.0f;
  (*image)->height = height;
  TraceChanges(**image, colorTrace);
  *text = &Label(e, bar, name + "-text", Vec3(0), "", height * 0.6f, textTrace);
}

// A control of the result screens: a filled button in a colour that says what it does.
platform::Button& ResultButton(Engine& e, Object& panel, const std::string& name,
                               const std::string& label, float y, platform::Color32 color) {
  Object& o = Widget(e, panel, name, Vec3(0, y, 0));
  auto& image = o.AddComponent<platform::Image>();
  image.width = 560.0f;
  image.height = 130.0f;
  image.SetInitialColor(platform::ToFloat(color));
  Label(e, o, name + "-label", Vec3(0), label, 64.0f);
  return o.AddComponent<platform::Button>();
}

struct ResultControl {
  std::string name, label;
  float drop;  // below the screen's centre [share of half the screen's height]
  platform::Color32 color;  // says what the control does
  platform::Button** button;
};

struct ResultScreen {
  Object* panel = nullptr;
  Object* board = nullptr;
};

// A result screen: its title, the board of painters below it, and its controls under the board.
// `boardAt`: the board's top above the screen's centre [share of half the screen's height].
ResultScreen ResultPanel(Engine& e, Object& canvas, const std::string& name, const std::string& title,
                         float boardAt, const UiContent& ui, std::initializer_list<ResultControl> controls) {
  const float top = ui.screenHeight * 0.5f;
  ResultScreen screen;
  screen.panel = &Panel(e, canvas, name + "Panel");
  Label(e, *screen.panel, "title", Vec3(0, top * 0.55f, 0), title, 110.0f);
  screen.board = &Widget(e, *screen.panel, name + "LeaderBoard", Vec3(0, top * boardAt, 0));
  screen.board->AddComponent<platform::VerticalList>().rowHeight = ui.rowHeight;
  for (const ResultControl& control : controls)
    *control.button = &ResultButton(e, *screen.panel, control.name, control.label, -top * control.drop, control.color);
  return screen;
}

}  // namespace

UiLayout BuildUi(Engine& e, const Content& c) {
  const UiContent& ui = c.ui;
  const float top = ui.screenHeight * 0.5f;
  UiLayout layout;
  Object& screensObject = e.CreateObject("screens");
  game::UIManager& screens = screensObject.AddComponent<game::UIManager>();
  layout.screens = &screens;
  Object& canvas = Widget(e, screensObject, "canvas", Vec3(0));

  // The HUD keeps to the top sixth of the screen, so rivals coming from above stay in view.
  screens.levelText = &Label(e, canvas, game::names::kLevelText, Vec3(0, top - 58, 0), "", 48.0f, game::names::kLevelText);

  Object& start = Panel(e, canvas, "startPanel");
  Label(e, start, "title", Vec3(0, top * 0.4f, 0), ui.title, 120.0f);
  Label(e, start, game::names::kHint, Vec3(0, -top * 0.5f, 0), ui.startHint, 52.0f);
  screens.startPanel = &start;

  Object& play = Panel(e, canvas, "playPanel");
  screens.timeText = &Label(e, play, game::names::kTimeText, Vec3(0, top - 132, 0), "", 76.0f, game::names::kTimeText);
  const float barTop = top - 218, step = ui.barHeight + 10;
  Bar(e, play, "playerBar", Vec3(-260, barTop, 0), ui.barHeight, game::names::kPlayerSliderText, game::names::kPlayerSliderColor,
      &screens.playerSliderText, &screens.playerSliderColor);
  for (std::size_t k = 0; k < game::UIManager::kRivalBars; ++k) {
    platform::Text* text = nullptr;
    platform::Image* image = nullptr;
    const std::string index = "[" + std::to_string(k) + "]";
    Bar(e, play, "rivalBar" + std::to_string(k), Vec3(260, barTop - step * k, 0), ui.barHeight,
        game::names::kSlidersText + index, game::names::kSlidersColors + index, &text, &image);
    screens.slidersText.push_back(text);
    screens.slidersColors.push_back(image);
  }
  screens.playPanel = &play;

  const ResultScreen win = ResultPanel(e, canvas, "win", ui.winTitle, 0.35f, ui,
                                       {{game::names::kNextButton, ui.nextLabel, 0.62f, kGo, &layout.next},
                                        {game::names::kReplayButton, ui.replayLabel, 0.80f, kAgain, &layout.replay}});
  screens.winPanel = win.panel;
  screens.winLeaderBoard = win.board;
  // Below the lose screen's title there is room for the line that says who knocked the player out.
  const ResultScreen lose = ResultPanel(e, canvas, "lose", ui.loseTitle, 0.3f, ui,
                                        {{game::names::kRestartButton, ui.restartLabel, 0.62f, kRetry, &layout.restart}});
  screens.losePanel = lose.panel;
  screens.loseLeaderBoard = lose.board;

  screens.sliderPrefab = &c.boardRowTemplate;
  return layout;
}

void WireResultControls(const UiLayout& ui, game::GameManager& match) {
  ui.next->target = &match;
  ui.next->method = "Next";
  for (platform::Button* again : {ui.replay, ui.restart}) {
    again->target = &match;
    again->method = "Restart";
  }
}

}  // namespace scene
