#include "hosts/desktop/desktop_host.h"

#include <SDL2/SDL.h>
#include <GLES3/gl3.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "hosts/desktop/gl_renderer.h"
#include "hosts/desktop/ui_canvas.h"
#include "hosts/desktop/ui_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/ui/button.h"
#include "scene/content.h"

namespace hosts {

using platform::Vec2;

namespace {

// A frame longer than this is taken as this long (a dragged window, a debugger stop): the
// game never leaps [seconds].
constexpr double kLongestFrame = 0.1;
// Frames come at most this often, vsync or not: plenty for the game and kind to batteries.
constexpr double kShortestFrame = 1.0 / 60.0;

// SDL drivers that make a window nobody can see.
bool IsInvisibleDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool AskedForDriver(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked && driver && SDL_strcasecmp(asked, driver) == 0;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Left to itself SDL on Linux tries every driver in turn: Wayland's prints to stderr where there
// is no Wayland, and the offscreen one makes a window nobody sees. So the host picks from the
// environment, unless SDL_VIDEODRIVER names a driver.
bool ChooseDriver([[maybe_unused]] bool acceptInvisible, [[maybe_unused]] std::string* problem) {
#if defined(__linux__) && !defined(__ANDROID__)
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

// The SDL window with its GL ES 3.0 context. SDL is started with it and stopped with it.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() { Close(); }

  bool Open(int width, int height, bool hidden, bool acceptInvisible, std::string* problem) {
    if (!ChooseDriver(acceptInvisible, problem)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *problem = std::string("no video device: ") + SDL_GetError();
      return false;
    }
    started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsInvisibleDriver(driver) && !acceptInvisible && !AskedForDriver(driver)) {
      *problem = "no display to show a window on";
      Close();
      return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("Brush Clash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) {
      *problem = std::string("no window: ") + SDL_GetError();
      Close();
      return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      *problem = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
      Close();
      return false;
    }
    return true;
  }

  void Close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    context_ = nullptr;
    window_ = nullptr;
    started_ = false;
  }

  SDL_Window* get() const { return window_; }

  /// The drawable's size [pixels]; more than the window's size on high-density screens.
  void DrawableSize(int* width, int* height) const { SDL_GL_GetDrawableSize(window_, width, height); }

 private:
  bool started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// Turns presses and releases of one pointer into taps on the result screens' controls: a tap
// presses a control when it goes down and comes up on that same control.
class TapTracker {
 public:
  /// The control that this change of the pointer completes a tap on, or nullptr.
  platform::Button* Track(bool held, Vec2 position, const UiCanvas& canvas, const platform::Engine& engine) {
    platform::Button* tapped = nullptr;
    if (held && !held_) downAt_ = position;
    if (!held && held_) {
      platform::Button* under = canvas.ButtonAt(engine, position);
      if (under && under == canvas.ButtonAt(engine, downAt_)) tapped = under;
    }
    held_ = held;
    return tapped;
  }

 private:
  bool held_ = false;
  Vec2 downAt_{0.0f};
};

// The window's own pointer: the left mouse button, or the first finger down until it lifts.
struct WindowPointer {
  bool held = false;
  // Went down since the last frame: a click shorter than a frame still reaches the game.
  bool wentDown = false;
  Vec2 position{0.0f};
  std::optional<SDL_FingerID> finger;
};

}  // namespace

struct DesktopHost::Impl {
  DesktopOptions options;
  HeadlessHost session;
  Window window;
  // After the window: the renderers' GL objects go while its context is still current.
  std::unique_ptr<GlRenderer> scene;
  std::unique_ptr<UiRenderer> ui;
  UiCanvas canvas;
  int width = 1, height = 1;  // the drawable [pixels]
  WindowPointer pointer;
  TapTracker windowTaps, scriptTaps;
  bool quit = false;

  explicit Impl(DesktopOptions o)
      : options(std::move(o)),
        session(options.session),
        canvas(static_cast<float>(session.content().ui.screenWidth),
               static_cast<float>(session.content().ui.screenHeight)) {}

  bool scripted() const { return options.session.autopilot || options.session.input.has_value(); }
  platform::Engine& engine() { return session.engine(); }

  void PrepareFrame();
  void StepScripted();
  void StepLive(float seconds);
  void Draw();
  void PumpEvents();
  void OnPointer(bool held, Vec2 position);
  Vec2 MousePixels(int x, int y) const;
  void PlayFrame(float seconds);
  void PlayLoop();
};

void DesktopHost::Impl::PlayFrame(float seconds) {
  PumpEvents();
  if (quit) return;
  if (scripted())
    StepScripted();
  else
    StepLive(seconds);
  Draw();
}

void DesktopHost::Impl::PrepareFrame() {
  window.DrawableSize(&width, &height);
  width = std::max(width, 1);
  height = std::max(height, 1);
  canvas.SetScreen(width, height);
  platform::Engine& e = engine();
  if (e.sceneLoads() == 0) return;
  // A scripted pointer keeps the screen it was written for, and the bot the screen it was
  // tuned on (so it plays the match it plays headless); a person's pointer has the window's.
  if (!scripted()) e.input().SetScreen(width, height);
  if (platform::Camera* camera = e.render().mainCamera())
    camera->aspect = static_cast<float>(width) / static_cast<float>(height);
  e.render().debugLines.enabled = options.gizmos;
}

void DesktopHost::Impl::StepScripted() {
  PrepareFrame();
  session.StepFrames(1);
  const platform::Input& input = engine().input();
  UiCanvas scriptCanvas = canvas;
  scriptCanvas.SetScreen(input.ScreenWidth(), input.ScreenHeight());
  const platform::Vec3 at = input.Position();
  if (platform::Button* b = scriptTaps.Track(input.Held(), Vec2(at.x, at.y), scriptCanvas, engine())) b->Press();
}

void DesktopHost::Impl::StepLive(float seconds) {
  PrepareFrame();
  engine().input().SetPointer(pointer.held || pointer.wentDown, pointer.position);
  pointer.wentDown = false;
  engine().RunFrame(seconds);
}

void DesktopHost::Impl::Draw() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  scene->Draw(engine(), width, height, options.gizmos);
  ui->Draw(engine(), canvas);
}

Vec2 DesktopHost::Impl::MousePixels(int x, int y) const {
  int windowWidth = 1, windowHeight = 1;
  SDL_GetWindowSize(window.get(), &windowWidth, &windowHeight);
  const float sx = static_cast<float>(width) / static_cast<float>(std::max(windowWidth, 1));
  const float sy = static_cast<float>(height) / static_cast<float>(std::max(windowHeight, 1));
  return {static_cast<float>(x) * sx, static_cast<float>(height) - static_cast<float>(y) * sy};
}

void DesktopHost::Impl::OnPointer(bool held, Vec2 position) {
  if (held && !pointer.held) pointer.wentDown = true;
  pointer.held = held;
  pointer.position = position;
  // Presses land between frames, as the headless host's do.
  if (platform::Button* b = windowTaps.Track(held, position, canvas, engine())) b->Press();
}

void DesktopHost::Impl::PumpEvents() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_KEYDOWN:
        if (ev.key.keysym.sym == SDLK_ESCAPE) quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches are read as fingers below, not again as the mouse SDL makes of them.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || pointer.finger) break;
        OnPointer(ev.type == SDL_MOUSEBUTTONDOWN, MousePixels(ev.button.x, ev.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID || pointer.finger) break;
        pointer.position = MousePixels(ev.motion.x, ev.motion.y);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at(ev.tfinger.x * static_cast<float>(width), (1.0f - ev.tfinger.y) * static_cast<float>(height));
        if (ev.type == SDL_FINGERDOWN && !pointer.finger && !pointer.held) {
          pointer.finger = ev.tfinger.fingerId;
          OnPointer(true, at);
        } else if (pointer.finger == ev.tfinger.fingerId) {
          if (ev.type == SDL_FINGERUP) {
            pointer.finger.reset();
            OnPointer(false, at);
          } else {
            pointer.position = at;
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

void DesktopHost::Impl::PlayLoop() {
  SDL_GL_SetSwapInterval(1);
  const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  double frame = kShortestFrame;
  while (!quit) {
    PlayFrame(static_cast<float>(frame));
    if (quit) break;
    SDL_GL_SwapWindow(window.get());
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / tick;
    if (spent < kShortestFrame) SDL_Delay(static_cast<Uint32>((kShortestFrame - spent) * 1000.0));
    const Uint64 now = SDL_GetPerformanceCounter();
    frame = std::min(static_cast<double>(now - last) / tick, kLongestFrame);
    last = now;
  }
}

DesktopHost::DesktopHost(DesktopOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DesktopHost::~DesktopHost() = default;

bool DesktopHost::OpenWindow(std::string* problem) {
  Impl& d = *impl_;
  const bool screenshot = !d.options.screenshotFile.empty();
  if (!d.window.Open(d.options.windowWidth, d.options.windowHeight, false, screenshot, problem)) return false;
  try {
    // Screenshots are looked at closely; play on a CPU renderer needs its frame rate more.
    d.scene = std::make_unique<GlRenderer>(screenshot || !GlRenderer::DrawsInSoftware());
    d.ui = std::make_unique<UiRenderer>(d.options.fontPath);
  } catch (const std::runtime_error& e) {
    *problem = e.what();
    d.ui.reset();
    d.scene.reset();
    d.window.Close();
    return false;
  }
  d.PrepareFrame();
  return true;
}

void DesktopHost::Start() {
  impl_->session.Start();
}

void DesktopHost::StepFrames(int frames) {
  Impl& d = *impl_;
  for (int i = 0; i < frames; ++i) {
    d.PumpEvents();
    d.StepScripted();
    d.Draw();
  }
}

void DesktopHost::PlayFrame(float seconds) { impl_->PlayFrame(seconds); }

bool DesktopHost::quitAsked() const { return impl_->quit; }

WindowPixels DesktopHost::ReadWindow() {
  Impl& d = *impl_;
  WindowPixels out;
  out.width = d.width;
  out.height = d.height;
  const std::size_t row = static_cast<std::size_t>(d.width) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(d.height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  out.rgba.resize(bottomUp.size());
  // GL hands rows from the bottom up; images go from the top down.
  for (int y = 0; y < d.height; ++y)
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row,
                bottomUp.data() + static_cast<std::size_t>(d.height - 1 - y) * row, row);
  // What was drawn is opaque, whatever the blending left in the alpha channel.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

void DesktopHost::WriteScreenshot(const std::string& path) {
  const WindowPixels pixels = ReadWindow();
  if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4))
    throw std::runtime_error(path + ": the screenshot cannot be written");
}

int DesktopHost::Run() {
  Impl& d = *impl_;
  Start();
  if (!d.options.screenshotFile.empty()) {
    StepFrames(d.options.afterFrames);
    WriteScreenshot(d.options.screenshotFile);
    return 0;
  }
  d.PlayLoop();
  return 0;
}

bool DesktopHost::CanOpenWindow(std::string* problem) {
  Window probe;
  return probe.Open(64, 64, true, false, problem);
}

platform::Engine& DesktopHost::engine() { return impl_->engine(); }

HeadlessHost& DesktopHost::session() { return impl_->session; }

std::vector<std::string> DesktopHost::warnings() const {
  std::vector<std::string> all = impl_->session.warnings();
  if (impl_->ui && !impl_->ui->warning().empty()) all.push_back(impl_->ui->warning());
  return all;
}

}  // namespace hosts
