/*
 * Runs the shared play code frame by frame inside a browser page and passes the outcome on to the
 * page. Display refreshes enter through OnRefresh and Refresh, frames on the test clock through
 * Advance, and both reach Frame under Guarded. Frame pushes key taps before the match steps and
 * updates sound, page controls and storage after it, so these follow the state the step left. The
 * first std::exception sets stopped_, and no frame starts after that. LiveButtons and LiveTexts
 * read the canvas that taps land on and turn its y-up boxes into page points.
 */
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

// Whether the system asks for less motion; the media query is made once and kept.
EM_JS(int, SystemReducesMotion, (), {
  if (typeof matchMedia !== "function") return 0;
  if (!Module["reducedMotionQuery"]) Module["reducedMotionQuery"] = matchMedia("(prefers-reduced-motion: reduce)");
  return Module["reducedMotionQuery"].matches ? 1 : 0;
});

// Works on its own copy, so options_ keeps the values the caller gave. A null `trace` leaves the
// session without a trace stream.
PlayOptions WithTrace(PlayOptions play, std::ostream* trace) {
  play.session.trace = trace;
  play.systemReducesMotion = SystemReducesMotion() != 0;
  // The page keeps the run's pointer, so window.brushclash.record() can hand over its record.
  play.session.keepRecording = true;
  return play;
}

// The page hides its loading bar when the first frame shows.
extern "C" void page_haptics_switch(double left, double top, double width, double height, int on, int shown);

EM_JS(void, TellPageFirstFrame, (), {
  if (Module["onFirstFrame"]) Module["onFirstFrame"]();
});

// The share of real time the match runs at, when it changed (1: it keeps pace again).
EM_JS(void, TellPageSlowMotion, (double share), {
  if (Module["onSlowMotion"]) Module["onSlowMotion"](share);
});

// The text also goes to the console, so it can be read when the page has set no onProblem handler.
// UTF8ToString copies the characters before this returns, so the caller's string need not outlive
// the call.
EM_JS(void, TellPageProblem, (const char* kind, const char* text), {
  const message = UTF8ToString(text);
  console.error("Brush Clash: " + message);
  if (Module["onProblem"]) Module["onProblem"](UTF8ToString(kind), message);
});

}  // namespace

// Members are built in the order the class declares them, not the order written here: trace_ must
// stay before play_, which gets its address, and play_ before audio_, storage_ and announcer_, of
// which audio_ and announcer_ read from it.
WebHost::WebHost(WebOptions options)
    : options_(std::move(options)),
      window_(options_.canvas),
      play_(WithTrace(options_.play, options_.pageTrace ? &trace_ : nullptr)),
      storage_(options_.play.session.dataDir),
      announcer_(play_.session().content().ui) {
  // The listener holds `this`, which stays valid because the host can be neither copied nor moved.
  play_.AddListener([this](std::string_view event, const platform::TraceFields& fields) {
    haptics_.OnEvent(event, fields);
    announcer_.OnEvent(event, fields);
  });
  // The settings screen turns the same vibration as the switch beside the sound button.
  if (Haptics::Available()) play_.SetVibrationSwitch({[this] { return haptics_.on(); }, [this] { ToggleHaptics(); }});
}

// This body runs before any member is destroyed, so play_ lets go of the window while both still
// exist.
WebHost::~WebHost() { play_.DetachWindow(); }

bool WebHost::OpenCanvas(std::string* problem) { return window_.Open(problem); }

bool WebHost::BuildRenderers(std::string* problem) {
  // Phones have GPUs: edges are smoothed wherever the browser gives a multisampled target.
  return play_.AttachWindowLinking(window_, true, problem);
}

// Returns at once in both modes: the last argument of the main loop call is false, so the caller's
// stack unwinds normally and the host must live on elsewhere.
void WebHost::Run() {
  if (options_.testClock) {
    Advance(1);
    return;
  }
  // Both clocks start again here. lastRefresh_ begins at 0, so without this the first frame's real
  // duration would include the whole loading time.
  clock_ = FrameClock(CanvasWindow::Now());
  lastRefresh_ = CanvasWindow::Now();
  // 0 frames per second: one frame per display refresh (requestAnimationFrame), which stops
  // while the tab is hidden.
  emscripten_set_main_loop_arg(&WebHost::OnRefresh, this, 0, false);
}

// Once a step has thrown, later calls return false without running theirs, since the match may
// have been left halfway through a frame. Exceptions not derived from std::exception pass through.
template <class Step>
bool WebHost::Guarded(Step step) {
  if (stopped_) return false;
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    stopped_ = true;
    // On the test clock no main loop was set, so there is none to cancel.
    if (!options_.testClock) emscripten_cancel_main_loop();
    ReportProblem("error", std::string("the game stopped: ") + e.what());
    return false;
  }
}

// The main loop takes a plain function and a pointer, so the host travels as `self`. Guarded keeps
// a std::exception from leaving through the runtime's callback.
void WebHost::OnRefresh(void* self) {
  auto* host = static_cast<WebHost*>(self);
  host->Guarded([host] { host->Refresh(); });
}

// Each frame gets the same step whatever the real time: at 60 fps, Advance(3) plays three steps of
// 1/60 s and draws only the third. Zero frames play nothing and still give true unless the game
// has stopped.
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
  // Skipped refreshes leave lastRefresh_ alone, so this spans played frames: about 16.7 ms for a
  // 60 fps cap on a 120 Hz display, not 8.3 ms.
  const double real = now - lastRefresh_;
  lastRefresh_ = now;
  const float seconds = clock_.Tick(now);
  // How the frames keep up: the drawing's resolution follows them, and the page says when the
  // match cannot keep pace with real time even so.
  const bool onStartScreen = play_.snapshot().screen == presentation::MatchSnapshot::Screen::Start;
  window_.renderScale().Follow(real, CanvasWindow::DevicePixelRatio(), onStartScreen);
  // Takes both durations of the same frame: `real` as measured and `seconds` as the match
  // advances. Their difference is what shows as slow motion.
  if (const std::optional<double> share = slowMotion_.Follow(real, seconds)) TellPageSlowMotion(*share);
  Frame(now, seconds, true);
}

// The order matters: the page size comes first so that a key's tap is aimed with the current size,
// and the tap is pushed before PlayFrame so that it can land in this frame.
void WebHost::Frame(double startedAt, float seconds, bool draw) {
  window_.FollowPageSize();
  TapForKeys();
  // Read before the step, so that the full save below runs once as the pause begins and not on
  // every paused frame.
  const bool wasPaused = play_.paused();
  play_.PlayFrame(seconds, draw);
  announcer_.Follow(play_.paused());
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
  // Measured from start to start, so the last frame's own duration is left out: 61 frames spaced
  // 1/60 s apart give a span of 1 s.
  stats_.span = startedAt - firstFrameAt_;
}

void WebHost::FollowPage() {
  audio_.Feed(play_.mixer());
  wake_.Follow(play_.snapshot().screen == presentation::MatchSnapshot::Screen::Play);
  // Asked every frame, so a system setting changed during play takes effect without a reload.
  play_.FollowSystemMotion(SystemReducesMotion() != 0);
  PlaceHapticsSwitch();
  PlaceRecordButton();
}

void WebHost::TapForKeys() {
  WindowEvent e;
  e.kind = WindowEvent::Kind::Pointer;
  // The release comes first and takes the whole call, so one tap spans two frames and a new
  // activation is not looked at in between. It uses the stored point, because the press may
  // already have changed the screen or its layout.
  if (keyTapAt_) {
    e.pointer = {PointerEvent::Device::Mouse, PointerEvent::Phase::Up, 0, *keyTapAt_};
    keyTapAt_.reset();
    window_.Push(e);
    return;
  }
  if (!window_.TakeActivation()) return;
  keyTapAt_ = KeyTapTarget();
  // With no target nothing is pushed and keyTapAt_ stays empty, so no release follows.
  if (!keyTapAt_) return;
  e.pointer = {PointerEvent::Device::Mouse, PointerEvent::Phase::Down, 0, *keyTapAt_};
  window_.Push(e);
}

std::optional<platform::Vec2> WebHost::KeyTapTarget() {
  using Screen = presentation::MatchSnapshot::Screen;
  const UiCanvas& canvas = play_.pointerCanvas();
  const auto middle = [](const PixelRect& r) { return platform::Vec2(r.left + r.width / 2, r.bottom + r.height / 2); };
  // Checked before the screen, because a paused match has the pause panel over it and Resume is
  // what a key should press.
  if (play_.paused()) return middle(Overlay::RectOf(Overlay::Control::Resume, canvas));
  const Screen screen = play_.snapshot().screen;
  if (screen == Screen::Start) {
    // A tap anywhere starts the match; in the middle it lands on no control of the window's.
    int width = 1, height = 1;
    window_.PointerSize(&width, &height);
    return platform::Vec2(width / 2.0f, height / 2.0f);
  }
  if (screen != Screen::Win && screen != Screen::Lose) return std::nullopt;
  // The result screen's first control (Next level, or Try again): the one highest up.
  std::optional<PixelRect> first;
  UiCanvas::VisitActive(play_.engine(), [&](const platform::Object& o) {
    const auto* button = o.GetComponent<platform::Button>();
    const auto* image = o.GetComponent<platform::Image>();
    if (!button || !button->enabled() || !image || !image->enabled()) return;
    const PixelRect r = canvas.RectOf(*image);
    // y grows upwards here, so the larger bottom edge is the higher button: 300 wins over 200. On
    // a tie the first one visited stays.
    if (!first || r.bottom > first->bottom) first = r;
  });
  if (!first) return std::nullopt;
  return middle(*first);
}

// The canvas counts y from the bottom and the page from the top, so the top edge is bottom +
// height: a box at 100 with height 50 hands over y = 150. Width and height are differences of
// converted corners and so carry the page's scale.
std::array<float, 4> WebHost::PageBox(const PixelRect& r) const {
  const platform::Vec2 topLeft = window_.ToPage({r.left, r.bottom + r.height});
  const platform::Vec2 bottomRight = window_.ToPage({r.left + r.width, r.bottom});
  return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

// Encloses all enabled buttons in one page box. Boxes {100, 200, 80, 40} and {90, 260, 100, 40}
// give {90, 200, 100, 100}. Away from an unpaused result screen, or with no button there, the box
// is all zeros.
void WebHost::PlaceRecordButton() {
  using Screen = presentation::MatchSnapshot::Screen;
  const Screen screen = play_.snapshot().screen;
  const bool result = (screen == Screen::Win || screen == Screen::Lose) && !play_.paused();
  std::array<float, 4> controls{};
  if (result) {
    const UiCanvas& canvas = play_.pointerCanvas();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    bool any = false;
    UiCanvas::VisitActive(play_.engine(), [&](const platform::Object& o) {
      const auto* button = o.GetComponent<platform::Button>();
      const auto* image = o.GetComponent<platform::Image>();
      if (!button || !button->enabled() || !image || !image->enabled()) return;
      const std::array<float, 4> box = PageBox(canvas.RectOf(*image));
      // The first box sets the edges outright; taking the minimum with the starting 0 would
      // stretch the box to the page's corner.
      left = any ? std::min(left, box[0]) : box[0];
      top = any ? std::min(top, box[1]) : box[1];
      right = any ? std::max(right, box[0] + box[2]) : box[0] + box[2];
      bottom = any ? std::max(bottom, box[1] + box[3]) : box[1] + box[3];
      any = true;
    });
    controls = {left, top, right - left, bottom - top};
  }
  recordButton_.Follow(result, controls);
}

void WebHost::PlaceHapticsSwitch() {
  if (!Haptics::Available()) return;
  // Where taps land, in the pointer pixels the page's points are measured in.
  const UiCanvas& canvas = play_.pointerCanvas();
  const PixelRect r = Overlay::RectOf(Overlay::Control::VibrationSwitch, canvas);
  const platform::Vec2 topLeft = window_.ToPage({r.left, r.bottom + r.height});
  const platform::Vec2 bottomRight = window_.ToPage({r.left + r.width, r.bottom});
  const std::array<float, 4> at{topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
  const bool shown = Overlay::Shown(Overlay::Control::VibrationSwitch, play_.overlay());
  // This runs every frame, so the page is called only when the place, the setting or the
  // visibility differs from what it was last told. An unmoved switch gives equal floats, so exact
  // comparison is enough.
  if (at == hapticsSwitchAt_ && haptics_.on() == hapticsSwitchOn_ && shown == hapticsSwitchShown_) return;
  hapticsSwitchAt_ = at;
  hapticsSwitchOn_ = haptics_.on();
  hapticsSwitchShown_ = shown;
  page_haptics_switch(at[0], at[1], at[2], at[3], haptics_.on() ? 1 : 0, shown ? 1 : 0);
}

void WebHost::ToggleHaptics() {
  haptics_.Toggle();
  // Placed again at once, so the page shows the new setting without waiting for a frame.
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
    // Converts the letter size by the box's own scale: 40 pixels shown as 20 CSS pixels give 0.5,
    // so size 32 becomes 16. The lower bound avoids dividing by a zero height.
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
    // A text without a place on the canvas has no box to report.
    if (!place) return;
    float width = font.WidthPerEm(text->text());
    // A wrapped text is as wide as its widest line, not as its whole string.
    if (!place->lines.empty()) {
      width = 0.0f;
      for (const std::string& line : place->lines) width = std::max(width, font.WidthPerEm(line));
    }
    width *= place->size;
    const float lines = static_cast<float>(std::max<std::size_t>(place->lines.size(), 1));
    // The first line counts one letter size and each further one 1.2: three lines at size 20 give
    // 20 * 3.4 = 68.
    const float height = place->size * (1.0f + 1.2f * (lines - 1.0f));
    const float left = place->centred ? place->anchor.x - width * 0.5f : place->anchor.x;
    add(text->text(), {left, place->anchor.y - height * 0.5f, width, height}, place->size);
  });
  const presentation::Places& places = canvas.places();
  // These two are listed under fixed labels in place of the words drawn.
  if (!places.knockOutLines.empty()) add("who knocked the player out", places.knockOut, places.knockOutSize);
  if (!places.tipLines.empty()) add("the tip", places.tip, places.tipSize);
  return list.dump();
}

std::string WebHost::LiveButtons() {
  // As the last frame drew them and its taps land.
  const UiCanvas& canvas = play_.pointerCanvas();
  nlohmann::json list = nlohmann::json::array();
  const auto add = [&](const std::string& name, const PixelRect& r) {
    const std::array<float, 4> box = PageBox(r);
    list.push_back({{"name", name}, {"left", box[0]}, {"top", box[1]}, {"width", box[2]}, {"height", box[3]}});
  };
  UiCanvas::VisitActive(play_.engine(), [&](const platform::Object& o) {
    const auto* button = o.GetComponent<platform::Button>();
    const auto* image = o.GetComponent<platform::Image>();
    // The same test as in KeyTapTarget: a button with a disabled image is left out.
    if (!button || !button->enabled() || !image || !image->enabled()) return;
    add(o.name(), canvas.RectOf(*image));
  });
  // The window's own controls: the sound switch, the pause button and the pause panel's.
  const OverlayState overlay = play_.overlay();
  // The names are what the page receives, so renaming one changes what its callers must look for.
  const std::pair<Overlay::Control, const char*> controls[] = {
      {Overlay::Control::Sound, "soundButton"},           {Overlay::Control::Pause, "pauseButton"},
      {Overlay::Control::Resume, "resumeButton"},         {Overlay::Control::Quit, "quitButton"},
      {Overlay::Control::Settings, "settingsButton"},     {Overlay::Control::PanelSettings, "panelSettingsButton"},
      {Overlay::Control::SoundRow, "soundRow"},           {Overlay::Control::VibrationRow, "vibrationRow"},
      {Overlay::Control::ColorsRow, "colorsRow"},         {Overlay::Control::MotionRow, "motionRow"},
      {Overlay::Control::TextRow, "textRow"},             {Overlay::Control::Done, "doneButton"}};
  for (const auto& [control, name] : controls)
    if (Overlay::Shown(control, overlay)) add(name, Overlay::RectOf(control, canvas));
  return list.dump();
}

std::string WebHost::PlayState() {
  const presentation::Appearance& a = play_.appearance();
  // Player and heading start as null and stay so while no match is live, so both keys are present
  // either way.
  nlohmann::json state = {
      {"time", play_.engine().time().now},
      {"player", nullptr},
      {"heading", nullptr},
      {"settingsOpen", play_.settingsOpen()},
      {"appearance",
       {{"colorMode", a.colors == presentation::ColorMode::Distinct ? "distinct" : "default"},
        {"reducedMotion", a.reducedMotion},
        {"textSize", a.textSize == presentation::TextSize::Large ? "large" : "normal"}}}};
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

// Depends on keepRecording, which WithTrace sets before the session is built.
std::string WebHost::Record() { return play_.session().recording().ToText(); }

std::string WebHost::TakeTrace() {
  std::string text = trace_.str();
  // Emptying the stream makes the next call return only newer lines. Without pageTrace the session
  // never gets this stream, and the result is empty.
  trace_.str({});
  return text;
}

}  // namespace hosts
