#include "hosts/web/canvas_window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace hosts {

namespace {

// The page's layout changes seldom (a rotation, a resize, the address bar showing or hiding, the
// safe-area insets or the page's style changing), so it is read only when it may have: the page
// flags each such change, and a change of the window's inner size (a resize whose event the
// browser has not yet sent) counts as one too. The flag starts raised.
EM_JS(void, WatchPageLayout, (const char* selector), {
  const layout = {changed : true, width : -1, height : -1};
  Module["pageLayout"] = layout;
  const changed = () => { layout.changed = true; };
  addEventListener("resize", changed);
  addEventListener("orientationchange", changed);
  if (window.visualViewport) visualViewport.addEventListener("resize", changed);
  const canvas = document.querySelector(UTF8ToString(selector));
  const probe = document.getElementById("safe-area");
  if (typeof ResizeObserver === "function") {
    const sizes = new ResizeObserver(changed);
    for (const element of [canvas, probe]) if (element) sizes.observe(element);
  }
  // Style set on the page's root (the safe area's stand-in insets) or on the canvas (hidden, shown);
  // not the canvas's own width and height, which follow from the layout.
  if (typeof MutationObserver === "function") {
    const styles = new MutationObserver(changed);
    const watched = {attributes : true, attributeFilter : [ "style", "class", "hidden" ]};
    styles.observe(document.documentElement, watched);
    if (canvas) styles.observe(canvas, watched);
  }
});

// Whether the page's layout may have changed since the last call.
EM_JS(int, TakePageLayoutChange, (), {
  const layout = Module["pageLayout"];
  if (!layout) return 1;
  if (innerWidth !== layout.width || innerHeight !== layout.height) {
    layout.width = innerWidth;
    layout.height = innerHeight;
    layout.changed = true;
  }
  const changed = layout.changed;
  layout.changed = false;
  return changed ? 1 : 0;
});

// The canvas's box on the page [CSS pixels] (left, top, width, height: where pointer positions
// are measured from), then how far the screen's safe area reaches into it from each side (top,
// right, bottom, left): the page's probe (#safe-area, fixed over the whole viewport) is padded
// by the browser's safe-area insets.
EM_JS(void, ReadPageLayout, (const char* selector, double* out), {
  const canvas = document.querySelector(UTF8ToString(selector));
  const probe = document.getElementById("safe-area");
  const box = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0, right : 0, bottom : 0, width : 0, height : 0};
  let top = 0, right = 0, bottom = 0, left = 0;
  if (probe && canvas) {
    const pad = getComputedStyle(probe);
    const page = probe.getBoundingClientRect();
    const inset = (v) => parseFloat(v) || 0;
    top = Math.max(0, page.top + inset(pad.paddingTop) - box.top);
    right = Math.max(0, box.right - (page.right - inset(pad.paddingRight)));
    bottom = Math.max(0, box.bottom - (page.bottom - inset(pad.paddingBottom)));
    left = Math.max(0, page.left + inset(pad.paddingLeft) - box.left);
  }
  const at = out >> 3;
  HEAPF64[at] = box.left;
  HEAPF64[at + 1] = box.top;
  HEAPF64[at + 2] = box.width;
  HEAPF64[at + 3] = box.height;
  HEAPF64[at + 4] = top;
  HEAPF64[at + 5] = right;
  HEAPF64[at + 6] = bottom;
  HEAPF64[at + 7] = left;
});

// A context that comes back from a loss keeps its handle but none of its objects: the names
// the GL layer kept for them are forgotten, so deleting them later touches nothing, and the
// extensions it turned on are turned on again.
EM_JS(void, ForgetLostGlObjects, (int context), {
  for (const name of ["buffers", "programs", "framebuffers", "renderbuffers", "textures", "shaders", "vaos",
                      "queries", "samplers", "transformFeedbacks", "syncs"]) {
    if (GL[name]) GL[name].fill(null);
  }
  GL.stringCache = {};
  GL.stringiCache = {};
  const c = GL.contexts[context];
  if (c && GL.initExtensions) {
    c.initExtensionsDone = false;
    GL.initExtensions(c);
  }
});

// The side of a control a finger presses well [CSS pixels], as phones' own guides give it.
constexpr double kSmallestControlCss = 44.0;

CanvasWindow& WindowOf(void* userData) { return *static_cast<CanvasWindow*>(userData); }

void PushPointer(CanvasWindow& window, PointerEvent::Device device, PointerEvent::Phase phase,
                 long finger, double clientX, double clientY) {
  WindowEvent e;
  e.kind = WindowEvent::Kind::Pointer;
  e.pointer = {device, phase, static_cast<std::int64_t>(finger), window.ToPointer(clientX, clientY)};
  window.Push(e);
}

void PushFocus(CanvasWindow& window, bool focused) {
  WindowEvent e;
  e.kind = WindowEvent::Kind::Focus;
  e.focused = focused;
  window.Push(e);
}

// Every finger that changed; the shared pointer keeps the first one and ignores the others. The
// page's own reaction (scrolling, zooming, a long-press menu) is stopped.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* ev, void* userData) {
  using Phase = PointerEvent::Phase;
  const Phase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Phase::Down
                      : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Phase::Move
                                                           : Phase::Up;
  for (int i = 0; i < ev->numTouches; ++i) {
    const EmscriptenTouchPoint& t = ev->touches[i];
    if (!t.isChanged) continue;
    PushPointer(WindowOf(userData), PointerEvent::Device::Finger, phase, t.identifier,
                static_cast<double>(t.clientX), static_cast<double>(t.clientY));
  }
  return EM_TRUE;
}

// The left button on the canvas; moves and the release anywhere on the page, so a drag that
// leaves the canvas still ends.
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* ev, void* userData) {
  using Phase = PointerEvent::Phase;
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && ev->button != 0) return EM_FALSE;
  const Phase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Phase::Down
                      : type == EMSCRIPTEN_EVENT_MOUSEUP ? Phase::Up
                                                         : Phase::Move;
  PushPointer(WindowOf(userData), PointerEvent::Device::Mouse, phase, 0,
              static_cast<double>(ev->clientX), static_cast<double>(ev->clientY));
  // A press would otherwise start selecting the page's text.
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

// Enter and Space belong to the page's own buttons while one of them has the focus (the
// record's, the vibration switch, the update line); else to the game.
EM_JS(int, GameHasTheKeys, (), {
  const focused = document.activeElement;
  return !focused || focused === document.body || focused.tagName === "CANVAS" ? 1 : 0;
});

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* ev, void* userData) {
  if (ev->repeat) return EM_FALSE;
  const std::string_view key = ev->key;
  CanvasWindow& window = WindowOf(userData);
  if (key == "Enter" || key == " ") {
    if (!GameHasTheKeys()) return EM_FALSE;
    window.Activate();
    return EM_TRUE;
  }
  WindowEvent e;
  e.kind = WindowEvent::Kind::KeyDown;
  // Escape opens the pause panel during play and closes it; a page is closed by its browser,
  // not by a key.
  e.key = key == "Escape" ? Key::Escape : key == "m" || key == "M" ? Key::M : Key::Other;
  window.Push(e);
  return key == "Escape" ? EM_TRUE : EM_FALSE;
}

// Only the window's own focus counts: the listener also hears the page's elements (a button of
// the page's taking the keyboard's focus, or giving it back), which never pause the game.
EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* ev, void* userData) {
  if (std::string_view(ev->nodeName) != "#window") return EM_FALSE;
  PushFocus(WindowOf(userData), type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void* userData) {
  PushFocus(WindowOf(userData), !ev->hidden);
  return EM_FALSE;
}

// The browser may give the context back only when the loss is cancelled (true here).
EM_BOOL OnContextLost(int, const void*, void* userData) {
  WindowOf(userData).OnGraphicsLost();
  return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void* userData) {
  WindowOf(userData).OnGraphicsBack();
  return EM_TRUE;
}

}  // namespace

CanvasWindow::CanvasWindow(std::string selector) : selector_(std::move(selector)) {}

CanvasWindow::~CanvasWindow() {
  const char* canvas = selector_.c_str();
  emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_TRUE, nullptr);
  if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool CanvasWindow::Open(std::string* problem) {
  const char* canvas = selector_.c_str();
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  // The scene renderer multisamples its own target where it can.
  attributes.antialias = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
  context_ = emscripten_webgl_create_context(canvas, &attributes);
  if (context_ <= 0) {
    *problem = "this browser offers no WebGL 2";
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  WatchPageLayout(canvas);
  FollowPageSize();

  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocus);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  emscripten_set_webglcontextlost_callback(canvas, this, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(canvas, this, EM_TRUE, OnContextRestored);
  return true;
}

void CanvasWindow::OnGraphicsLost() {
  if (lost_) return;
  lost_ = true;
  WindowEvent e;
  e.kind = WindowEvent::Kind::GraphicsLost;
  Push(e);
}

void CanvasWindow::OnGraphicsBack() {
  if (!lost_ || emscripten_is_webgl_context_lost(context_)) return;
  lost_ = false;
  ForgetLostGlObjects(context_);
  emscripten_webgl_make_context_current(context_);
  WindowEvent e;
  e.kind = WindowEvent::Kind::GraphicsBack;
  Push(e);
}

double CanvasWindow::Now() { return emscripten_get_now() / 1000.0; }

double CanvasWindow::DevicePixelRatio() { return emscripten_get_device_pixel_ratio(); }

void CanvasWindow::FollowPageSize() {
  if (TakePageLayoutChange()) ReadLayout();
  const double ratio = renderScale_.PixelRatio(DevicePixelRatio());
  pixelRatio_ = ratio;
  const int width = CssToPixels(box_.width, ratio);
  const int height = CssToPixels(box_.height, ratio);
  if (width == width_ && height == height_) return;
  emscripten_set_canvas_element_size(selector_.c_str(), width, height);
  width_ = width;
  height_ = height;
}

int CanvasWindow::CssToPixels(double css, double ratio) {
  return std::max(1, static_cast<int>(std::lround(css * ratio)));
}

void CanvasWindow::ReadLayout() {
  double layout[8];
  ReadPageLayout(selector_.c_str(), layout);
  box_ = {layout[0], layout[1], layout[2], layout[3]};
  const double largest = RenderScale::LargestPixelRatio(DevicePixelRatio());
  pointerWidth_ = CssToPixels(box_.width, largest);
  pointerHeight_ = CssToPixels(box_.height, largest);
  const auto share = [](double css, double of) { return static_cast<float>(std::min(css / std::max(of, 1.0), 1.0)); };
  edges_ = {share(layout[4], box_.height), share(layout[5], box_.width), share(layout[6], box_.height),
            share(layout[7], box_.width), share(kSmallestControlCss, box_.height), share(1.0, box_.height)};
}

void CanvasWindow::DrawableSize(int* width, int* height) const {
  *width = width_;
  *height = height_;
}

bool CanvasWindow::TakeActivation() {
  if (activations_ == 0) return false;
  --activations_;
  return true;
}

bool CanvasWindow::NextEvent(WindowEvent* event) {
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void CanvasWindow::PointerSize(int* width, int* height) const {
  *width = pointerWidth_;
  *height = pointerHeight_;
}

platform::Vec2 CanvasWindow::ToPointer(double clientX, double clientY) const {
  const double width = std::max(box_.width, 1.0), height = std::max(box_.height, 1.0);
  const double x = (clientX - box_.left) / width * pointerWidth_;
  const double y = (1.0 - (clientY - box_.top) / height) * pointerHeight_;
  return {static_cast<float>(x), static_cast<float>(y)};
}

platform::Vec2 CanvasWindow::ToPage(platform::Vec2 pointer) const {
  const double width = std::max(box_.width, 1.0), height = std::max(box_.height, 1.0);
  const double x = box_.left + pointer.x / pointerWidth_ * width;
  const double y = box_.top + (1.0 - pointer.y / pointerHeight_) * height;
  return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace hosts
