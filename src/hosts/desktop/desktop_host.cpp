/*
 * Ties an SDL window and audio device to the shared play host, which does the stepping and the
 * drawing; most methods here only forward to it. The order of calls is OpenWindow, then either Run
 * or Start followed by single frames. Run takes one of two paths, a fixed number of frames and a
 * PNG or the real-time loop, and both end by finishing the session.
 */
#include "hosts/desktop/desktop_host.h"

#include <stb_image_write.h>

#include <cstdio>
#include <stdexcept>

#include "hosts/desktop/sdl_audio.h"
#include "hosts/desktop/sdl_window.h"
#include "hosts/play/frame_clock.h"
#include "look/gl_renderer.h"

namespace hosts {

namespace {

PlayOptions PlayOptionsOf(const DesktopOptions& o) {
  PlayOptions p;
  p.session = o.session;
  p.gizmos = o.gizmos;
  p.mute = o.mute;
  p.fontPath = o.fontPath;
  return p;
}

}  // namespace

struct DesktopHost::Impl {
  DesktopOptions options;
  // Before the play host: its renderers' GL objects go while the window's context is current.
  SdlWindow window;
  SdlAudio audio;
  PlayHost play;

  // `options` is declared before `play`, so it is already filled when PlayOptionsOf reads it.
  explicit Impl(DesktopOptions o) : options(std::move(o)), play(PlayOptionsOf(options)) {}
  // Runs before any member is destroyed, so the play host lets go of the window while it still
  // exists.
  ~Impl() { play.DetachWindow(); }

  void PlayLoop() {
    FrameClock clock(window.Now());
    float frame = static_cast<float>(FrameClock::kShortestFrame);
    while (!play.quitAsked()) {
      play.PlayFrame(frame);
      // Asked again because the frame just played may have brought the quit; its sound and picture
      // are then dropped.
      if (play.quitAsked()) break;
      audio.Feed(play.mixer());
      window.Present();
      SdlWindow::Sleep(clock.WaitBeforeNext(window.Now()));
      // Ticked after the sleep, so the wait is part of the time measured for the next frame.
      frame = clock.Tick(window.Now());
    }
  }
};

DesktopHost::DesktopHost(DesktopOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

DesktopHost::~DesktopHost() = default;

bool DesktopHost::OpenWindow(std::string* problem) {
  Impl& d = *impl_;
  const bool screenshot = !d.options.screenshotFile.empty();
  d.window.SetPixelsPerPoint(d.options.pixelsPerPoint);
  if (!d.window.Open(d.options.windowWidth, d.options.windowHeight, false, screenshot, problem)) return false;
  // Screenshots are looked at closely; play on a CPU renderer needs its frame rate more.
  if (!d.play.AttachWindow(d.window, screenshot || !presentation::GlRenderer::DrawsInSoftware(), problem)) {
    // A window the play host could not attach to is closed again, so a failure leaves none open.
    d.window.Close();
    return false;
  }
  return true;
}

void DesktopHost::Start() { impl_->play.Start(); }

void DesktopHost::StepFrames(int frames) { impl_->play.StepFrames(frames); }

void DesktopHost::PlayFrame(float seconds) { impl_->play.PlayFrame(seconds); }

bool DesktopHost::quitAsked() const { return impl_->play.quitAsked(); }

PlayHost& DesktopHost::play() { return impl_->play; }

WindowPixels DesktopHost::ReadWindow() { return impl_->play.ReadPixels(); }

void DesktopHost::Redraw() { impl_->play.Redraw(); }

void DesktopHost::WriteScreenshot(const std::string& path) {
  const WindowPixels pixels = ReadWindow();
  // Four bytes a pixel with no padding between rows: a window 540 wide has rows of 2160 bytes.
  if (!stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4))
    throw std::runtime_error(path + ": the screenshot cannot be written");
}

int DesktopHost::Run() {
  Impl& d = *impl_;
  Start();
  if (!d.options.screenshotFile.empty()) {
    StepFrames(d.options.afterFrames);
    WriteScreenshot(d.options.screenshotFile);
    session().Finish();
    return 0;
  }
  // Without an audio device the game plays silent; it says so once.
  std::string problem;
  if (!d.audio.Open(d.play.mixer().sampleRate(), &problem)) std::fprintf(stderr, "brushclash: warning: no sound (%s)\n", problem.c_str());
  d.PlayLoop();
  d.audio.Close();
  session().Finish();
  return 0;
}

bool DesktopHost::CanOpenWindow(std::string* problem) {
  SdlWindow probe;
  // The probe window lasts only for this call and goes when the function returns.
  return probe.Open(64, 64, true, false, problem);
}

platform::Engine& DesktopHost::engine() { return impl_->play.engine(); }

HeadlessHost& DesktopHost::session() { return impl_->play.session(); }

std::vector<std::string> DesktopHost::warnings() const { return impl_->play.warnings(); }

}  // namespace hosts
