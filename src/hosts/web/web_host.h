#pragma once
// The browser host: plays Brush Clash on a page, with a finger or a mouse. The canvas, its WebGL 2
// context, its events, the browser's storage and the page's frame loop are this host's; the match
// session, the drawing, the pointer mapping and the taps are the play code it shares with the
// desktop host (hosts/play), so every host runs the same scene code.
#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/play/frame_clock.h"
#include "hosts/play/play_host.h"
#include "hosts/web/browser_storage.h"
#include "hosts/web/canvas_window.h"
#include "hosts/web/haptics.h"
#include "hosts/web/page_announcer.h"
#include "hosts/web/record_button.h"
#include "hosts/web/screen_wake.h"
#include "hosts/web/web_audio.h"
#include "hosts/web/slow_motion.h"

namespace hosts {

struct WebOptions {
  /// Content, data folder (the stored one), seed, frame rate, and the autopilot.
  PlayOptions play;
  /// The canvas, as a CSS selector.
  std::string canvas = "#canvas";
  /// Keeps the match trace for the page to take (its tests read it).
  bool pageTrace = false;
  /// The page's tests keep the time: frames of 1/fps s run only when they ask (Advance), never
  /// on the display's refresh, so a slow machine plays the same frames a fast one does.
  bool testClock = false;
};

/// How long frames take on this page, for the page to show or measure.
struct FrameStats {
  int frames = 0;
  /// Time inside the game's frame step and drawing, summed over `frames` [seconds].
  double busy = 0.0;
  /// From the first frame's start to the last one's [seconds].
  double span = 0.0;
  /// The drawing buffer's pixels per CSS pixel, and the render scale's steps below its largest.
  double pixelRatio = 1.0;
  int scaleStep = 0;
};

class WebHost {
 public:
  /// Loads the content (throws scene::ContentError) and prepares the engine; no canvas yet.
  explicit WebHost(WebOptions options);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;
  ~WebHost();

  /// Opens the canvas's WebGL 2 context; false, with the reason in `problem`, when there is none.
  bool OpenCanvas(std::string* problem);
  /// Builds the renderers (the font's atlas, the meshes) in the canvas's context and hands
  /// their shaders to the browser to compile; false, with the reason in `problem`, when the
  /// context refuses them.
  bool BuildRenderers(std::string* problem);
  /// Whether the browser has made the renderers' shaders, meshes and target, asked without
  /// waiting.
  bool ShadersLinked() const { return play_.RenderersLinked(); }
  /// Waits for the shaders; false, with the reason in `problem`, when the browser refused one.
  bool FinishShaders(std::string* problem) { return play_.FinishRenderers(problem); }
  /// Begins loading the first scene; AdvanceFirstScene runs its steps (the screens, the arena,
  /// the player, the navigation mesh, the components' creation), one a call, drawing nothing.
  void BeginFirstScene() { play_.BeginStart(); }
  /// Runs the first scene's next step; true once it is loaded.
  bool AdvanceFirstScene() { return play_.AdvanceStart(); }
  platform::SceneLoadProgress firstSceneProgress() const { return play_.startProgress(); }
  /// Hands the frames to the page's display refresh; on the test clock it runs and draws the
  /// first frame and then waits for Advance.
  void Run();
  /// On the test clock: runs `frames` frames of 1/fps s, drawing the last one; the events that
  /// arrived before the call land in the first. False once the game has stopped on a fault.
  bool Advance(int frames);

  /// The controls a tap presses now, as a JSON list of {"name", "left", "top", "width",
  /// "height"} in CSS pixels from the page's top-left (the page's tests tap them).
  std::string LiveButtons();
  /// The texts drawn now, each with its letters' box on the page and its size [CSS pixels],
  /// as a JSON list.
  std::string LiveTexts();
  /// The game's time and the painter's place and facing, as a JSON object {"time", "player":
  /// [x, y, z], "heading": [x, y, z]} (the page's tests follow the painter between the trace's
  /// once-a-second lines), with whether the settings screen is open ("settingsOpen") and the
  /// player's choices ("appearance": {"colorMode", "reducedMotion", "textSize"}).
  std::string PlayState();
  /// Tells the page that the game cannot go on (`kind`: "webgl2" or "error"); the page shows
  /// `text` in place of the game.
  static void ReportProblem(const char* kind, const std::string& text);
  /// The run played since the page opened as a record, the --record format (every match of it,
  /// so it replays headless with --matches K).
  std::string Record();
  /// The trace written since the last call (with `pageTrace`).
  std::string TakeTrace();
  /// Whether the sound is off (the sound button, M, or the choice on file).
  bool muted() const { return play_.muted(); }
  /// The vibration switch (the page's button over the canvas) was tapped.
  void ToggleHaptics();
  /// Whether the browser vibrates, whether the switch is on, and the patterns played, as a
  /// JSON object {"available", "on", "played"}.
  std::string HapticsState() const;
  const FrameStats& stats() const { return stats_; }
  /// Draws at `pixelRatio` drawing-buffer pixels per CSS pixel from the next frame on, whatever
  /// the frames take (0: the render scale adapts again).
  void PinPixelRatio(double pixelRatio) { window_.renderScale().Pin(pixelRatio); }
  /// Warnings about the content, the data folder and the font, one line each.
  std::vector<std::string> warnings() const;

 private:
  static void OnRefresh(void* self);
  void Refresh();
  // One frame of `seconds`: the page's size followed, the frame played (and drawn, with
  // `draw`), the storage kept up to date.
  void Frame(double startedAt, float seconds, bool draw);
  // The presentation the page adds to the shared one: sound, vibration switch, wake lock.
  void FollowPage();
  void PlaceHapticsSwitch();
  // Enter or Space presses what the screen offers, as a finger's tap there would: down in this
  // frame, up in the next, so that a record replays it.
  void TapForKeys();
  // Where that tap lands [pointer pixels], or nothing on a screen without such a control.
  std::optional<platform::Vec2> KeyTapTarget();
  // The result screen's record button goes under the screen's own controls.
  void PlaceRecordButton();
  // A box of the pointer canvas [pixels] on the page [CSS pixels: left, top, width, height].
  std::array<float, 4> PageBox(const PixelRect& r) const;
  // Runs `step`; a fault ends the game with a message, not with a page that silently stands
  // still. False after a fault.
  template <class Step>
  bool Guarded(Step step);

  WebOptions options_;
  std::ostringstream trace_;
  // Before the play host: its renderers' GL objects go while the context is current.
  CanvasWindow window_;
  PlayHost play_;
  BrowserStorage storage_;
  WebAudio audio_{play_.mixer().sampleRate()};
  Haptics haptics_{options_.play.session.dataDir};
  ScreenWake wake_;
  RecordButton recordButton_;
  PageAnnouncer announcer_;
  // Where a key's tap went down, until it is lifted in the next frame.
  std::optional<platform::Vec2> keyTapAt_;
  // Where the vibration switch was last put [CSS pixels], whether it was on, and shown.
  std::array<float, 4> hapticsSwitchAt_{};
  bool hapticsSwitchOn_ = false;
  bool hapticsSwitchShown_ = false;
  FrameClock clock_{0.0};
  double lastRefresh_ = 0.0;
  SlowMotion slowMotion_;
  double firstFrameAt_ = 0.0;
  FrameStats stats_;
  bool stopped_ = false;
};

}  // namespace hosts
