#include "hosts/web/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "look/overlay.h"
#include "match/match_view.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scene/content.h"

namespace hosts {

namespace {

PlayOptions WithTrace(PlayOptions play, std::ostream* trace) {
  play.session.trace = trace;
  // The page keeps the run's pointer, so window.brushclash.record() can hand over its record.
  play.session.keepRecording = true;
  return play;
}

// The page hides its loading bar when the first frame shows.
extern "C" void page_haptics_switch(double left, double top, double width, double height, int on);

EM_JS(void, TellPageFirstFrame, (), {
  if (Module["onFirstFrame"]) Module["onFirstFrame"]();
});

// The share of real time the match runs at, when it changed (1: it keeps pace again).
EM_JS(void, TellPageSlowMotion, (double share), {
  if (Module["onSlowMotion"]) Module["onSlowMotion"](share);
});

EM_JS(void, TellPageProblem, (const char* kind, const char* text), {
  const message = UTF8ToString(text);
  console.error("Brush Clash: " + message);
  if (Module["onProblem"]) Module["onProblem"](UTF8ToString(kind), message);
});

}  // namespace

WebHost::WebHost(WebOptions options)
    : options_(std::move(options)),
      window_(options_.canvas),
      play_(WithTrace(options_.play, options_.pageTrace ? &trace_ : nullptr)),
      storage_(options_.play.session.dataDir) {
  play_.AddListener([this](std::string_view event, const platform::TraceFields& fields) {
    haptics_.OnEvent(event, fields);
  });
}

WebHost::~WebHost() { play_.DetachWindow(); }

bool WebHost::OpenCanvas(std::string* problem) {
  if (!window_.Open(problem)) return false;
  // Phones have GPUs: edges are smoothed wherever the browser gives a multisampled target.
  return play_.AttachWindow(window_, true, problem);
}

void WebHost::Run() {
  play_.Start();
  if (options_.testClock) {
    Advance(1);
    return;
  }
  clock_ = FrameClock(CanvasWindow::Now());
  lastRefresh_ = CanvasWindow::Now();
  // 0 frames per second: one frame per display refresh (requestAnimationFrame), which stops
  // while the tab is hidden.
  emscripten_set_main_loop_arg(&WebHost::OnRefresh, this, 0, false);
}

template <class Step>
bool WebHost::Guarded(Step step) {
  if (stopped_) return false;
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    stopped_ = true;
    if (!options_.testClock) emscripten_cancel_main_loop();
    ReportProblem("error", std::string("the game stopped: ") + e.what());
    return false;
  }
}

void WebHost::OnRefresh(void* self) {
  auto* host = static_cast<WebHost*>(self);
  host->Guarded([host] { host->Refresh(); });
}

bool WebHost::Advance(int frames) {
  if (!options_.testClock) return false;
  const float seconds = 1.0f / static_cast<float>(options_.play.session.fps);
  return Guarded([&] {
    for (int i = 0; i < frames; ++i) Frame(CanvasWindow::Now(), seconds, i == frames - 1);
  });
}

void WebHost::ReportProblem(const char* kind, const std::string& text) { TellPageProblem(kind, text.c_str()); }

void WebHost::Refresh() {
  const double now = CanvasWindow::Now();
  // A display faster than the game's cap skips its extra refreshes.
  if (!clock_.Due(now)) return;
  const double real = now - lastRefresh_;
  lastRefresh_ = now;
  const float seconds = clock_.Tick(now);
  // How the frames keep up: the drawing's resolution follows them, and the page says when the
  // match cannot keep pace with real time even so.
  window_.renderScale().Follow(real, CanvasWindow::DevicePixelRatio());
  if (const std::optional<double> share = slowMotion_.Follow(real, seconds)) TellPageSlowMotion(*share);
  Frame(now, seconds, true);
}

void WebHost::Frame(double startedAt, float seconds, bool draw) {
  window_.FollowPageSize();
  const bool wasPaused = play_.paused();
  play_.PlayFrame(seconds, draw);
  FollowPage();
  storage_.SaveChanges();
  // A hidden tab may never come back: what it holds is stored as it goes.
  if (play_.paused() && !wasPaused) BrowserStorage::Save();

  if (stats_.frames == 0) {
    firstFrameAt_ = startedAt;
    TellPageFirstFrame();
  }
  ++stats_.frames;
  stats_.pixelRatio = window_.pixelRatio();
  stats_.scaleStep = window_.renderScale().step();
  stats_.busy += CanvasWindow::Now() - startedAt;
  stats_.span = startedAt - firstFrameAt_;
}

void WebHost::FollowPage() {
  audio_.Feed(play_.mixer());
  wake_.Follow(play_.snapshot().screen == presentation::MatchSnapshot::Screen::Play);
  PlaceHapticsSwitch();
}

void WebHost::PlaceHapticsSwitch() {
  if (!Haptics::Available()) return;
  // Where taps land, in the pointer pixels the page's points are measured in.
  const UiCanvas& canvas = play_.pointerCanvas();
  // Beside the sound button, toward the middle of the screen, a fifth of its width apart.
  const PixelRect sound = Overlay::RectOf(Overlay::Control::Sound, canvas);
  const platform::Vec2 topLeft = window_.ToPage({sound.left - sound.width * 1.2f, sound.bottom + sound.height});
  const platform::Vec2 bottomRight = window_.ToPage({sound.left - sound.width * 0.2f, sound.bottom});
  const std::array<float, 4> at{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
  if (at == hapticsSwitchAt_ && haptics_.on() == hapticsSwitchOn_) return;
  hapticsSwitchAt_ = at;
  hapticsSwitchOn_ = haptics_.on();
  page_haptics_switch(at[0], at[1], at[2], at[3], haptics_.on() ? 1 : 0);
}

void WebHost::ToggleHaptics() {
  haptics_.Toggle();
  PlaceHapticsSwitch();
}

std::string WebHost::HapticsState() const {
  return nlohmann::json{{"available", Haptics::Available()}, {"on", haptics_.on()}, {"played", haptics_.played()}}
      .dump();
}

std::string WebHost::LiveTexts() {
  // As the last frame drew them, in the pointer pixels the page's points are measured in.
  const UiCanvas& canvas = play_.pointerCanvas();
  const presentation::FontMetrics& font = play_.fontMetrics();
  nlohmann::json list = nlohmann::json::array();
  const auto add = [&](const std::string& text, const PixelRect& r, float size) {
    const platform::Vec2 topLeft = window_.ToPage({r.left, r.bottom + r.height});
    const platform::Vec2 bottomRight = window_.ToPage({r.left + r.width, r.bottom});
    const float cssPerPixel = (bottomRight.y - topLeft.y) / std::max(r.height, 1e-3f);
    list.push_back({{"text", text},
                    {"left", topLeft.x},
                    {"top", topLeft.y},
                    {"width", bottomRight.x - topLeft.x},
                    {"height", bottomRight.y - topLeft.y},
                    {"size", size * cssPerPixel}});
  };
  UiCanvas::VisitActive(play_.engine(), [&](const platform::Object& o) {
    const auto* text = o.GetComponent<platform::Text>();
    if (!text || !text->enabled() || text->text().empty()) return;
    const presentation::TextPlace* place = canvas.PlaceOf(*text);
    if (!place) return;
    float width = font.WidthPerEm(text->text());
    if (!place->lines.empty()) {
      width = 0.0f;
      for (const std::string& line : place->lines) width = std::max(width, font.WidthPerEm(line));
    }
    width *= place->size;
    const float lines = static_cast<float>(std::max<std::size_t>(place->lines.size(), 1));
    const float height = place->size * (1.0f + 1.2f * (lines - 1.0f));
    const float left = place->centred ? place->anchor.x - width * 0.5f : place->anchor.x;
    add(text->text(), {left, place->anchor.y - height * 0.5f, width, height}, place->size);
  });
  const presentation::Places& places = canvas.places();
  if (!places.knockOutLines.empty()) add("who knocked the player out", places.knockOut, places.knockOutSize);
  if (!places.tipLines.empty()) add("the tip", places.tip, places.tipSize);
  return list.dump();
}

std::string WebHost::LiveButtons() {
  // As the last frame drew them and its taps land.
  const UiCanvas& canvas = play_.pointerCanvas();
  nlohmann::json list = nlohmann::json::array();
  const auto add = [&](const std::string& name, const PixelRect& r) {
    const platform::Vec2 topLeft = window_.ToPage({r.left, r.bottom + r.height});
    const platform::Vec2 bottomRight = window_.ToPage({r.left + r.width, r.bottom});
    list.push_back({{"name", name},
                    {"left", topLeft.x},
                    {"top", topLeft.y},
                    {"width", bottomRight.x - topLeft.x},
                    {"height", bottomRight.y - topLeft.y}});
  };
  UiCanvas::VisitActive(play_.engine(), [&](const platform::Object& o) {
    const auto* button = o.GetComponent<platform::Button>();
    const auto* image = o.GetComponent<platform::Image>();
    if (!button || !button->enabled() || !image || !image->enabled()) return;
    add(o.name(), canvas.RectOf(*image));
  });
  // The window's own controls: the sound switch, the pause button and the pause panel's.
  const OverlayState overlay = play_.overlay();
  const std::pair<Overlay::Control, const char*> controls[] = {{Overlay::Control::Sound, "soundButton"},
                                                               {Overlay::Control::Pause, "pauseButton"},
                                                               {Overlay::Control::Resume, "resumeButton"},
                                                               {Overlay::Control::Quit, "quitButton"}};
  for (const auto& [control, name] : controls)
    if (Overlay::Shown(control, overlay)) add(name, Overlay::RectOf(control, canvas));
  return list.dump();
}

std::string WebHost::PlayState() {
  nlohmann::json state = {{"time", play_.engine().time().now}, {"player", nullptr}, {"heading", nullptr}};
  const game::MatchView match = game::MatchView::Now();
  if (match.live) {
    const platform::Vec3 p = match.player.position, f = match.player.forward;
    state["player"] = {p.x, p.y, p.z};
    state["heading"] = {f.x, f.y, f.z};
  }
  return state.dump();
}

std::vector<std::string> WebHost::warnings() const {
  std::vector<std::string> all = play_.warnings();
  if (!haptics_.warning().empty()) all.push_back(haptics_.warning());
  return all;
}

std::string WebHost::Record() { return play_.session().recording().ToText(); }

std::string WebHost::TakeTrace() {
  std::string text = trace_.str();
  trace_.str({});
  return text;
}

}  // namespace hosts
