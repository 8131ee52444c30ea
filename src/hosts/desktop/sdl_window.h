#pragma once
// The desktop's window: SDL2 gives the window, an OpenGL ES 3.0 context and the mouse, finger,
// key and focus events, turned here into the shared play code's events. SDL is started with the
// window and stopped with it.
#include <memory>
#include <string>

#include "hosts/play/play_window.h"

namespace hosts {

class SdlWindow final : public PlayWindow {
 public:
  SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;
  ~SdlWindow() override;

  /// Opens a `width` × `height` [pixels] window with its GL context; false, with the reason in
  /// `problem`, when none can be had. A window nobody can see (SDL's offscreen driver) is taken
  /// only with `acceptInvisible`, or when SDL_VIDEODRIVER asks for it by name.
  bool Open(int width, int height, bool hidden, bool acceptInvisible, std::string* problem);
  void Close();

  /// Shows the frame drawn and waits for the display where it can (vsync).
  void Present();
  /// Seconds of a steady clock.
  double Now() const;
  /// Sleeps the calling thread for `seconds`.
  static void Sleep(double seconds);

  void DrawableSize(int* width, int* height) const override;
  /// No edges; a point is a window coordinate (more drawable pixels on a high-density screen)
  /// times the pixels per point the window was opened with.
  ScreenEdges Edges() const override;
  /// Lays the HUD out as on a screen of `pixels` drawable pixels per point (a phone's screen
  /// drawn at its device-pixel ratio); 1 unless set.
  void SetPixelsPerPoint(float pixels) { pixelsPerPoint_ = pixels > 0.0f ? pixels : 1.0f; }
  bool NextEvent(WindowEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  float pixelsPerPoint_ = 1.0f;
};

}  // namespace hosts
