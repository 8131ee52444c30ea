#pragma once
// What every host that a person plays in a window shares, the desktop's and the browser's: the
// match session (content, settings, analytics and engine, as the headless host runs them), the
// mapping of the person's mouse or finger to the game's pointer, the taps on the result
// screens' and the window's own controls, and the step of one frame, which hands the
// presentation (the drawing of the scene and the HUD in look/, the sounds in sound/) its
// snapshot of the match and the trace's events. The platform part of a host opens the window
// and its GL context, turns its events into WindowEvents, owns the real-time loop and presents
// each frame drawn here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/play/play_window.h"
#include "hosts/play/primary_pointer.h"
#include "hosts/play/tap_tracker.h"
#include "look/match_look.h"
#include "look/match_snapshot.h"
#include "look/font_metrics.h"
#include "look/overlay.h"
#include "look/screen_layout.h"
#include "look/text_size.h"
#include "look/ui_canvas.h"
#include "look/ui_renderer.h"
#include "platform/audio/mixer.h"
#include "sound/match_sounds.h"

namespace platform {
class Engine;
class Settings;
}  // namespace platform

namespace presentation {
class GlRenderer;
class GpuFence;
class UiRenderer;
}  // namespace presentation

namespace hosts {

// Where the presentation places the widgets and the window's own controls on the screen: the
// window hosts hit-test the person's taps against them, so what is seen is what is pressed.
using presentation::Overlay;
using presentation::OverlayState;
using presentation::PixelRect;
using presentation::UiCanvas;

struct PlayOptions {
  /// Content, data folder, seed, frame rate, and a scripted pointer or the autopilot (which
  /// then steers instead of the person, in frames of 1/fps s).
  HeadlessOptions session;
  /// Draws the lines components record to show what they see (rivals' sight and reach).
  bool gizmos = false;
  /// No sound this run, whatever was chosen before (the choice on file stays as it is).
  bool mute = false;
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  /// A page cannot quit: there Quit goes back to the start screen (the scene loaded again).
  bool quitGoesToStart = false;
  /// The system asks for less motion (the browser's `prefers-reduced-motion`): the effects
  /// follow it unless the player chose otherwise on the settings screen.
  bool systemReducesMotion = false;
};

/// A switch the page adds to the settings screen (the phone's vibration): whether it is on,
/// and what turns it.
struct ExtraSwitch {
  std::function<bool()> on;
  std::function<void()> toggle;
};

/// The drawable's colour pixels, RGBA 8-bit, the top row first.
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class PlayHost {
 public:
  /// Loads the content (throws scene::ContentError) and prepares the engine; nothing drawn yet.
  explicit PlayHost(PlayOptions options);
  PlayHost(const PlayHost&) = delete;
  PlayHost& operator=(const PlayHost&) = delete;
  ~PlayHost();

  /// Builds the renderers in the window's current GL context (with `smoothEdges`, the scene is
  /// multisampled where the driver can). False, with the reason in `problem`, when the driver
  /// refuses. The window must outlive this host or a later DetachWindow().
  bool AttachWindow(PlayWindow& window, bool smoothEdges, std::string* problem);
  /// As AttachWindow, but leaves the driver linking the renderers' shaders: no frame may be
  /// drawn until FinishRenderers (which says whether the driver took them, with the reason in
  /// `problem` when it did not). RenderersLinked says, without waiting, whether the driver has
  /// got through the shaders, meshes and target, so that FinishRenderers will not wait.
  bool AttachWindowLinking(PlayWindow& window, bool smoothEdges, std::string* problem);
  bool RenderersLinked() const;
  bool FinishRenderers(std::string* problem);
  /// Frees the renderers' GL objects while the window's context is still current.
  void DetachWindow();

  /// Loads the first scene.
  void Start();
  /// The first scene's load in steps, as HeadlessHost's BeginStart and AdvanceStart.
  void BeginStart() { session_.BeginStart(); }
  bool AdvanceStart() { return session_.AdvanceStart(); }
  platform::SceneLoadProgress startProgress() const { return session_.startProgress(); }
  /// Reads the window's events, then runs and draws one frame: of `seconds` with the person's
  /// pointer, or of 1/fps s when a script or the bot steers. A scripted run plays as the
  /// headless host plays it (the same matches, controls pressed, limits) and asks to quit when
  /// that run is over. A paused game only draws. Without `draw` the frame runs and the look and
  /// the sounds follow it, but nothing is drawn (a test clock running many frames at once).
  void PlayFrame(float seconds, bool draw = true);
  /// Runs and draws `frames` frames of 1/fps s with the scripted or autopilot pointer, the
  /// plain frames alone (what a screenshot run draws).
  void StepFrames(int frames);
  /// The window was closed, Quit chosen (where it quits), or a scripted run is over.
  bool quitAsked() const { return quit_; }
  /// The pause panel is open (Escape, the pause button, the window lost focus or its GL
  /// context): frames draw, the match waits until Resume.
  bool paused() const { return paused_; }
  /// The window's GL context is lost: frames run without drawing (the match stays paused)
  /// until it is back and the renderers are made again.
  bool graphicsLost() const { return graphicsLost_; }
  /// Whether the sound is off; Toggles it (M, the sound button) and keeps the choice on file.
  bool muted() const { return mixer_.muted(); }
  void ToggleSound();
  /// The settings screen is open (from the start screen's corner or the pause panel): the
  /// match waits as it does paused.
  bool settingsOpen() const { return settingsOpen_; }
  /// How the player chose to see the game now (colours, motion, text size).
  const presentation::Appearance& appearance() const { return appearance_; }
  /// Gives the settings screen a vibration row, on the page where the browser vibrates; the
  /// HUD keeps clear of the page's switch beside the sound button.
  void SetVibrationSwitch(ExtraSwitch vibration) {
    vibration_ = std::move(vibration);
    layout_.SetVibrationSwitch(static_cast<bool>(vibration_.toggle));
  }
  /// The system's wish for less motion changed; it holds unless the player chose.
  void FollowSystemMotion(bool reduces);
  /// What the window plays: the platform part pulls the samples from here.
  platform::Mixer& mixer() { return mixer_; }
  /// One more part of the presentation that hears the match's events as they happen, after
  /// the sounds and the look (a phone's vibration); it only listens.
  using EventListener = std::function<void(std::string_view event, const platform::TraceFields& fields)>;
  void AddListener(EventListener listener) { listeners_.push_back(std::move(listener)); }
  /// The window's own controls as they stand now.
  OverlayState overlay() const;
  /// What the last frame drawn showed of the match, and the effects it drew.
  const presentation::MatchSnapshot& snapshot() const { return snapshot_; }
  const presentation::MatchLook& look() const { return look_; }
  const UiCanvas& canvas() const { return canvas_; }
  /// What the layout measures texts with.
  const presentation::FontMetrics& fontMetrics() const { return fontMetrics_; }
  /// The same canvas in pointer pixels: where taps land.
  const UiCanvas& pointerCanvas() const { return pointerCanvas_; }
  /// What the drawable shows now (the last frame drawn).
  WindowPixels ReadPixels() const;
  /// Takes a fresh look at the scene and draws it again, waiting until the GL driver has
  /// finished (to time the drawing apart from the game's step, or to draw after frames run
  /// without drawing).
  void Redraw();

  platform::Engine& engine() { return session_.engine(); }
  HeadlessHost& session() { return session_; }
  /// Warnings about the content, the data folder and the font, one line each.
  std::vector<std::string> warnings() const;

 private:
  bool scripted() const;
  // A match is played or plays out its end: not the start screen, no result screen yet.
  bool MatchRuns() const;
  void TakeEvents();
  void OnEvent(const WindowEvent& event);
  void OnPointer(const PointerEvent& event);
  void OnControl(Overlay::Control control);
  void PrepareFrame();
  // The canvases follow the window's size and edges (the drawing and the taps only).
  void FitCanvases();
  // Places the widgets of the frame about to be drawn on both canvases.
  void ArrangeCanvases();
  void Present(float seconds, bool draw = true);
  // One scripted frame: plain, or `asRun` as a step of the headless run; false once that run
  // is over.
  bool StepScripted(bool asRun);
  void StepLive(float seconds);
  // A pointer position in the window's pointer pixels on the game frame's screen [pixels].
  platform::Vec2 GameFramePointer(platform::Vec2 window) const;
  void Draw();
  // Makes the renderers in the window's current context; false, with the reason, when the
  // driver refuses.
  bool BuildRenderers(std::string* problem, bool waitForShaders = true);
  // Makes the renderers again in a context that came back empty.
  void RebuildRenderers();
  // Leaves the match for a fresh start screen, between frames.
  void BackToStart();
  // The settings screen: opened over what shows, closed back to it; a choice changed there is
  // kept in the game's settings at once.
  void OpenSettings();
  void CloseSettings();
  void Choose(const presentation::Appearance& chosen);

  PlayOptions options_;
  HeadlessHost session_;
  PlayWindow* window_ = nullptr;
  std::unique_ptr<presentation::GlRenderer> scene_;
  std::unique_ptr<presentation::UiRenderer> ui_;
  // After the renderers' shaders, meshes and target: passed once the driver has made them all.
  std::unique_ptr<presentation::GpuFence> renderersMade_;
  UiCanvas canvas_;
  int width_ = 1, height_ = 1;  // the drawable [pixels]
  // The controls where the pointer lands: the canvas in pointer pixels.
  UiCanvas pointerCanvas_;
  // The same screen without the safe area's edges: where a person's pointer reaches the game
  // frame. The edges move the HUD, never what a drag does in the match.
  UiCanvas framePointerCanvas_;
  PrimaryPointer pointer_;
  TapTracker personTaps_, scriptTaps_;
  bool quit_ = false;
  bool backToStart_ = false;
  bool paused_ = false;
  bool graphicsLost_ = false;
  bool settingsOpen_ = false;
  bool pausedBeforeSettings_ = false;
  bool smoothEdges_ = true;
  // A press that landed on one of the window's controls, followed until it lifts.
  Overlay::Control pressedControl_ = Overlay::Control::None;

  platform::Mixer mixer_;
  presentation::MatchSounds sounds_{mixer_};
  presentation::MatchLook look_;
  presentation::MatchSnapshot snapshot_;
  presentation::HudTexts hudTexts_;
  presentation::FontMetrics fontMetrics_;
  presentation::ScreenLayout layout_{fontMetrics_};
  std::vector<EventListener> listeners_;
  std::unique_ptr<platform::Settings> soundChoice_;
  std::string soundWarning_;
  presentation::Appearance appearance_;
  bool systemReducesMotion_ = false;
  ExtraSwitch vibration_;
  std::string choiceWarning_;
};

}  // namespace hosts
