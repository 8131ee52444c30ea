/*
 * Owns the SDL window and its GL context, and turns SDL's input into the shared play events. Open
 * picks a video driver, starts SDL, then makes the window and the context in that order; a failure
 * after SDL has started goes through Close, which copes with a half-finished start. After that the
 * caller draws, calls Present and drains NextEvent, which hands each SDL event to Translate.
 * Pointer positions leave here in drawable pixels measured from the bottom-left, whatever units
 * SDL gave them in.
 */
#include "hosts/desktop/sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hosts {

namespace {

// SDL drivers that make a window nobody can see.
bool IsInvisibleDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Case is ignored in the comparison; an unset variable or a null driver name counts as not asked
// for.
bool AskedForDriver(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && driver && SDL_strcasecmp(asked, driver) == 0;
}

// A variable that is set but empty counts as unset.
bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Left to itself SDL on Linux tries every driver in turn: Wayland's prints to stderr where there
// is no Wayland, and the offscreen one makes a window nobody sees. So the host picks from the
// environment, unless SDL_VIDEODRIVER names a driver.
bool ChooseDriver([[maybe_unused]] bool acceptInvisible, [[maybe_unused]] std::string* problem) {
#if defined(__linux__) && !defined(__ANDROID__)
  // Hints have to be in place before the video subsystem starts, so Open calls this first. With
  // WAYLAND_DISPLAY set no hint is given and SDL chooses for itself, even when DISPLAY is set too;
  // with DISPLAY alone it is held to x11.
  if (IsSet("SDL_VIDEODRIVER")) return true;
  const bool wayland = IsSet("WAYLAND_DISPLAY"), x11 = IsSet("DISPLAY");
  if (!wayland && !x11) {
    if (!acceptInvisible) {
      *problem = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (!wayland) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
#endif
  return true;
}

Key KeyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // a phone's back button
      return Key::Escape;
    case SDLK_m:
      return Key::M;
    default:
      return Key::Other;
  }
}

}  // namespace

struct SdlWindow::Impl {
  bool started = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  // A mouse position in window coordinates (from the top-left) in drawable pixels from the
  // bottom-left.
  platform::Vec2 MousePixels(int x, int y) const {
    int windowWidth = 1, windowHeight = 1, width = 1, height = 1;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window, &width, &height);
    // On a high-density screen the two sizes differ. With an 800 × 600 window and a 1600 × 1200
    // drawable both ratios are 2, so a click at (100, 50) becomes (200, 1100). The max keeps a
    // zero-sized window from dividing by zero.
    const float sx = static_cast<float>(width) / static_cast<float>(std::max(windowWidth, 1));
    const float sy = static_cast<float>(height) / static_cast<float>(std::max(windowHeight, 1));
    return {static_cast<float>(x) * sx, static_cast<float>(height) - static_cast<float>(y) * sy};
  }

  // A finger's position, given as shares of the window from the top-left.
  platform::Vec2 FingerPixels(float x, float y) const {
    int width = 1, height = 1;
    SDL_GL_GetDrawableSize(window, &width, &height);
    // Shares need no density ratio: y = 0.25 on a drawable 1200 pixels high gives 900 from the
    // bottom.
    return {x * static_cast<float>(width), (1.0f - y) * static_cast<float>(height)};
  }

  // The shared event for one of SDL's, false for the ones the game does not answer to.
  bool Translate(const SDL_Event& ev, WindowEvent* out) const {
    using Phase = PointerEvent::Phase;
    switch (ev.type) {
      case SDL_QUIT:
        out->kind = WindowEvent::Kind::Close;
        return true;
      case SDL_KEYDOWN:
        // A key held down makes SDL send repeats; dropping them gives one KeyDown for each real
        // press.
        if (ev.key.repeat) return false;
        out->kind = WindowEvent::Kind::KeyDown;
        out->key = KeyOf(ev.key.keysym.sym);
        return true;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          // SDL normally follows the closing of the last window with SDL_QUIT, so one click on the
          // close button can arrive as two Close events.
          case SDL_WINDOWEVENT_CLOSE:
            out->kind = WindowEvent::Kind::Close;
            return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = WindowEvent::Kind::Focus;
            out->focused = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return true;
          default:
            return false;
        }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches are read as fingers, not again as the mouse SDL makes of them.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return false;
        out->kind = WindowEvent::Kind::Pointer;
        out->pointer = {PointerEvent::Device::Mouse, ev.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up, 0,
                        MousePixels(ev.button.x, ev.button.y)};
        return true;
      case SDL_MOUSEMOTION:
        // Moves are passed on whether or not a button is down, so a Move does not imply a
        // preceding Down.
        if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
        out->kind = WindowEvent::Kind::Pointer;
        out->pointer = {PointerEvent::Device::Mouse, Phase::Move, 0, MousePixels(ev.motion.x, ev.motion.y)};
        return true;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Phase phase = ev.type == SDL_FINGERDOWN ? Phase::Down : ev.type == SDL_FINGERUP ? Phase::Up : Phase::Move;
        out->kind = WindowEvent::Kind::Pointer;
        // The finger id tells simultaneous touches apart and ties a finger's Down, Move and Up
        // together; the mouse always uses 0.
        out->pointer = {PointerEvent::Device::Finger, phase, static_cast<std::int64_t>(ev.tfinger.fingerId),
                        FingerPixels(ev.tfinger.x, ev.tfinger.y)};
        return true;
      }
      default:
        return false;
    }
  }
};

SdlWindow::SdlWindow() : impl_(std::make_unique<Impl>()) {}

SdlWindow::~SdlWindow() { Close(); }

bool SdlWindow::Open(int width, int height, bool hidden, bool acceptInvisible, std::string* problem) {
  Impl& w = *impl_;
  if (!ChooseDriver(acceptInvisible, problem)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *problem = std::string("no video device: ") + SDL_GetError();
    return false;
  }
  w.started = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  // Which driver SDL settled on is known only after the start, so this catches an invisible one
  // that ChooseDriver did not rule out.
  if (IsInvisibleDriver(driver) && !acceptInvisible && !AskedForDriver(driver)) {
    *problem = "no display to show a window on";
    Close();
    return false;
  }
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  w.window = SDL_CreateWindow("Brush Clash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w.window) {
    *problem = std::string("no window: ") + SDL_GetError();
    Close();
    return false;
  }
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) {
    *problem = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    Close();
    return false;
  }
  // The result is ignored: where vsync is refused the window still works, but Present may then
  // return without waiting.
  SDL_GL_SetSwapInterval(1);
  return true;
}

// Goes in reverse order of creation: the context needs its window, and both need the video
// subsystem. Each step checks that its part exists and the fields are cleared afterwards, so it
// can run after a partial Open, and again from the destructor.
void SdlWindow::Close() {
  Impl& w = *impl_;
  if (w.context) SDL_GL_DeleteContext(w.context);
  if (w.window) SDL_DestroyWindow(w.window);
  if (w.started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  w.context = nullptr;
  w.window = nullptr;
  w.started = false;
}

// Needs a window that Open has made; there is no check here.
void SdlWindow::Present() { SDL_GL_SwapWindow(impl_->window); }

// The counter's starting point is arbitrary, so only differences between two readings mean
// anything.
double SdlWindow::Now() const {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void SdlWindow::Sleep(double seconds) {
  // The fraction of a millisecond is cut off, so 0.0167 s asks for 16 ms, though the system may
  // sleep longer. The test keeps negative times from reaching the unsigned cast.
  if (seconds > 0.0) SDL_Delay(static_cast<Uint32>(seconds * 1000.0));
}

ScreenEdges SdlWindow::Edges() const {
  ScreenEdges edges;
  if (!impl_->window) return edges;
  int windowWidth = 1, windowHeight = 1, width = 1, height = 1;
  SDL_GetWindowSize(impl_->window, &windowWidth, &windowHeight);
  SDL_GL_GetDrawableSize(impl_->window, &width, &height);
  // One window coordinate is this many drawable pixels; a point that many times the ratio.
  const float density = static_cast<float>(height) / static_cast<float>(std::max(windowHeight, 1));
  // The point is stored as a share of the drawable height. A 600-high window with 1200 drawable
  // rows has density 2, so at one pixel per point this is 2 / 1200, or 1/600 of the height.
  edges.point = density * pixelsPerPoint_ / static_cast<float>(std::max(height, 1));
  return edges;
}

void SdlWindow::DrawableSize(int* width, int* height) const {
  // Without a window both outputs stay untouched, so the caller should give them starting values.
  if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, width, height);
}

bool SdlWindow::NextEvent(WindowEvent* event) {
  if (!impl_->started) return false;
  SDL_Event ev;
  // Events that Translate turns down are discarded and polling goes on, so false means the queue
  // is empty, not that an event was ignored. Call it until it returns false to take in everything
  // waiting.
  while (SDL_PollEvent(&ev))
    if (impl_->Translate(ev, event)) return true;
  return false;
}

}  // namespace hosts
