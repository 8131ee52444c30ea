#pragma once
// The desktop host: plays Brush Clash in an SDL2 window. The window, its GL context, its events
// and the real-time loop are this host's; the match session, the pointer mapping and the taps
// are the play code it shares with the browser host (hosts/play), the drawing and the sound
// are the presentation's (look/, sound/), and the scene, its content, settings and analytics
// are the headless host's, so every host runs the same scene code.
#include <memory>
#include <string>
#include <vector>

#include "hosts/play/play_host.h"

namespace platform {
class Engine;
}

namespace hosts {

struct DesktopOptions {
  /// Content, data folder, seed, frame rate, and a scripted pointer or the autopilot (which
  /// then steers instead of the mouse, in frames of 1/fps s).
  HeadlessOptions session;
  /// The window's starting size [pixels]: a portrait phone screen at half size.
  int windowWidth = 540;
  int windowHeight = 960;
  /// Window pixels per point the HUD is laid out with: a phone's device-pixel ratio, to draw
  /// its screen (windowWidth × windowHeight pixels) as the phone shows it.
  float pixelsPerPoint = 1.0f;
  /// When set, the run draws `afterFrames` frames of 1/fps s, writes the window to this PNG
  /// and ends.
  std::string screenshotFile;
  int afterFrames = 1;
  /// Draws the lines components record to show what they see (rivals' sight and reach).
  bool gizmos = false;
  /// No sound this run (see PlayOptions).
  bool mute = false;
  std::string fontPath = PlayOptions().fontPath;
};

class DesktopHost {
 public:
  /// Loads the content (throws scene::ContentError) and prepares the engine; no window yet.
  explicit DesktopHost(DesktopOptions options);
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;
  ~DesktopHost();

  /// Opens the window with its GL context; false, with the reason in `problem`, when no window
  /// can be opened. Only a screenshot run accepts a window nobody can see (SDL's offscreen
  /// driver) unless SDL_VIDEODRIVER asks for it by name.
  bool OpenWindow(std::string* problem);
  /// Loads the first scene.
  void Start();
  /// Runs and draws `frames` frames of 1/fps s with the scripted or autopilot pointer.
  void StepFrames(int frames);
  /// Reads the window's events, then runs and draws one frame as play does: of `seconds`
  /// with the window's pointer, or of 1/fps s when a script or the bot steers.
  void PlayFrame(float seconds);
  /// Quit was chosen, the window closed, or a scripted run is over.
  bool quitAsked() const;
  /// The shared play code under the window: its overlay, its sounds, what it drew.
  PlayHost& play();
  /// What the window shows now (the last frame drawn).
  WindowPixels ReadWindow();
  /// Draws the scene as it stands again, waiting for the driver to finish (see PlayHost).
  void Redraw();
  /// Writes what the window shows to a PNG file; throws std::runtime_error when it cannot.
  void WriteScreenshot(const std::string& path);
  /// The whole run: a screenshot run, or play until Escape or the window closes. Returns the
  /// exit status.
  int Run();

  /// Whether a window with a GL ES 3.0 context can be opened where people can see it; the
  /// reason in `problem` when not.
  static bool CanOpenWindow(std::string* problem);

  platform::Engine& engine();
  HeadlessHost& session();
  /// Warnings about the content, the data folder and the font, one line each.
  std::vector<std::string> warnings() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hosts
