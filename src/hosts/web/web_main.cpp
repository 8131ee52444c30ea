// The page's entry: mounts the stored data folder, then builds the browser host on the page's
// canvas and hands its frames to the display refresh. The page passes its options as arguments
// (from its address: ?seed=5&autopilot); they read as the command line's.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/cli.h"
#include "hosts/web/browser_storage.h"
#include "hosts/web/web_host.h"
#include "platform/core/engine.h"
#include "scene/content_error.h"

namespace {

// Where the build packs the content and the font, and where the stored folder is mounted.
constexpr const char* kContentDir = "/content";
constexpr const char* kFontPath = "/fonts/DejaVuSans-Bold.ttf";
constexpr const char* kDataDir = "/data";
// Not a command-line option: keeps the trace for the page (its tests read it).
constexpr const char* kPageTraceArgument = "--page-trace";
// Not a command-line option either: the page's tests keep the time (frames run on Advance).
constexpr const char* kTestClockArgument = "--page-test-clock";

hosts::WebOptions options;
// The host while its start's steps run, then the running host that the page's calls reach.
std::unique_ptr<hosts::WebHost> starting;
std::unique_ptr<hosts::WebHost> host;

// The start runs in steps, each a task of its own with the page free to answer in between
// (to a touch, a paint, the progress bar): the content, the canvas's WebGL context (which starts
// the browser's GPU side), the renderers, the first scene (itself in steps: the screens, the
// arena, the player, the navigation mesh, the components' creation), the wait for the shaders,
// then the first frame. A start of one long task keeps a phone's page frozen for as long.
enum class StartStep : std::intptr_t { Content, Canvas, Renderers, BeginScene, Scene, Shaders, FirstFrame };

// The browser's GPU side compiles the shaders and makes the drawing's target on its own while
// the scene loads. Asking for a result it has not finished holds the page until it has, so the
// page asks once a display frame, without waiting, whether it has got through them (a fence
// after them, and the shaders' own status where the browser can say); past this many frames it
// waits for them.
constexpr int kMostShaderFrames = 600;
int shaderFrames = 0;

// A mark on the page's timeline as each step begins, for the delivery benchmark and the page's
// tests.
EM_JS(void, MarkStartStep, (const char* name), { performance.mark("brushclash: " + UTF8ToString(name)); });

// How far the start has come, as a share of it, for the page's bar.
EM_JS(void, TellPageStartProgress, (double share), {
  if (Module["onStartProgress"]) Module["onStartProgress"](share);
});

// The shares of the start done when each step begins; the scene's steps share the span from
// its first to the shaders'.
double ShareAt(StartStep step) {
  constexpr double kShares[] = {0.0, 0.1, 0.2, 0.35, 0.35, 0.9, 0.95};
  return kShares[static_cast<int>(step)];
}

void RunStartStep(void* step);

void Then(StartStep step) {
  TellPageStartProgress(ShareAt(step));
  emscripten_async_call(RunStartStep, reinterpret_cast<void*>(step), 0);
}

// At the display's next frame: the shaders are asked after at most once a frame.
void AtNextFrame(StartStep step) { emscripten_async_call(RunStartStep, reinterpret_cast<void*>(step), -1); }

void Fail(const char* kind, const std::string& problem) {
  hosts::WebHost::ReportProblem(kind, problem);
  starting.reset();
  host.reset();
}

void RunStartStep(void* stepArgument) {
  const auto step = static_cast<StartStep>(reinterpret_cast<std::intptr_t>(stepArgument));
  try {
    switch (step) {
      case StartStep::Content:
        MarkStartStep("content");
        starting = std::make_unique<hosts::WebHost>(options);
        for (const std::string& w : starting->warnings()) std::cerr << "brushclash: warning: " << w << '\n';
        Then(StartStep::Canvas);
        break;
      case StartStep::Canvas: {
        MarkStartStep("canvas");
        std::string problem;
        if (!starting->OpenCanvas(&problem)) return Fail("webgl2", problem);
        Then(StartStep::Renderers);
        break;
      }
      case StartStep::Renderers: {
        MarkStartStep("renderers");
        std::string problem;
        if (!starting->BuildRenderers(&problem)) return Fail("webgl2", problem);
        Then(StartStep::BeginScene);
        break;
      }
      case StartStep::BeginScene:
        MarkStartStep("scene");
        starting->BeginFirstScene();
        Then(StartStep::Scene);
        break;
      case StartStep::Scene: {
        const platform::SceneLoadProgress p = starting->firstSceneProgress();
        MarkStartStep(("scene: " + std::string(p.next)).c_str());
        if (starting->AdvanceFirstScene()) {
          Then(StartStep::Shaders);
          break;
        }
        const platform::SceneLoadProgress after = starting->firstSceneProgress();
        const double from = ShareAt(StartStep::Scene), to = ShareAt(StartStep::Shaders);
        TellPageStartProgress(from + (to - from) * after.done / std::max(after.total, 1));
        emscripten_async_call(RunStartStep, reinterpret_cast<void*>(StartStep::Scene), 0);
        break;
      }
      case StartStep::Shaders: {
        if (shaderFrames == 0) MarkStartStep("shaders");
        if (!starting->ShadersLinked() && shaderFrames < kMostShaderFrames) {
          ++shaderFrames;
          return AtNextFrame(StartStep::Shaders);
        }
        MarkStartStep("shaders linked");
        std::string problem;
        if (!starting->FinishShaders(&problem)) return Fail("webgl2", problem);
        Then(StartStep::FirstFrame);
        break;
      }
      case StartStep::FirstFrame:
        MarkStartStep("first frame");
        host = std::move(starting);
        host->Run();
        MarkStartStep("running");
        break;
    }
  } catch (const std::exception& e) {
    Fail("error", e.what());
  }
}

void Start() { RunStartStep(reinterpret_cast<void*>(StartStep::Content)); }

hosts::WebOptions ReadArguments(std::vector<std::string> arguments) {
  hosts::WebOptions o;
  for (auto it = arguments.begin(); it != arguments.end();) {
    if (*it == kPageTraceArgument) {
      o.pageTrace = true;
      it = arguments.erase(it);
    } else if (*it == kTestClockArgument) {
      o.testClock = true;
      it = arguments.erase(it);
    } else {
      ++it;
    }
  }
  const hosts::CommandLine cl = hosts::ParseCommandLine(arguments);
  o.play.session = cl.options;
  o.play.session.contentDir = kContentDir;
  o.play.session.dataDir = kDataDir;
  o.play.gizmos = cl.gizmos;
  o.play.fontPath = kFontPath;
  o.play.quitGoesToStart = true;
  return o;
}

}  // namespace

extern "C" {

/// The trace written since the last call, as JSON lines ("" without --page-trace).
EMSCRIPTEN_KEEPALIVE const char* brushclash_take_trace() {
  static std::string taken;
  taken = host ? host->TakeTrace() : std::string();
  return taken.c_str();
}

/// The record of the run played so far, as --record writes it ("" before the game runs).
EMSCRIPTEN_KEEPALIVE const char* brushclash_record() {
  static std::string text;
  text = host ? host->Record() : std::string();
  return text.c_str();
}

/// The controls a tap presses now, with their boxes on the page, as a JSON list.
EMSCRIPTEN_KEEPALIVE const char* brushclash_live_buttons() {
  static std::string text;
  text = host ? host->LiveButtons() : "[]";
  return text.c_str();
}

/// The texts drawn now, with their boxes on the page and their sizes, as a JSON list.
EMSCRIPTEN_KEEPALIVE const char* brushclash_live_texts() {
  static std::string text;
  text = host ? host->LiveTexts() : "[]";
  return text.c_str();
}

/// The game's time and the painter's place, as a JSON object.
EMSCRIPTEN_KEEPALIVE const char* brushclash_play_state() {
  static std::string text;
  text = host ? host->PlayState() : "{}";
  return text.c_str();
}

/// On the test clock: runs `frames` frames of 1/fps s and draws the last; the frames run so far
/// (the page's frame count, as brushclash_frame_stats gives it), or -1 when the game has stopped.
EMSCRIPTEN_KEEPALIVE int brushclash_advance(int frames) {
  if (!host || frames < 1 || !host->Advance(frames)) return -1;
  return host->stats().frames;
}

/// 1 when the sound is off (the sound button, M, or the choice on file).
EMSCRIPTEN_KEEPALIVE int brushclash_muted() { return host && host->muted() ? 1 : 0; }

/// The vibration switch on the page was tapped.
EMSCRIPTEN_KEEPALIVE void brushclash_toggle_haptics() {
  if (host) host->ToggleHaptics();
}

/// Whether the browser vibrates, the switch, and the patterns played, as a JSON object.
EMSCRIPTEN_KEEPALIVE const char* brushclash_haptics_state() {
  static std::string text;
  text = host ? host->HapticsState() : "{}";
  return text.c_str();
}

/// Frames drawn, seconds spent in them and since the first, and the pixel ratio drawn at, as
/// a JSON object.
EMSCRIPTEN_KEEPALIVE const char* brushclash_frame_stats() {
  static std::string text;
  const hosts::FrameStats s = host ? host->stats() : hosts::FrameStats{};
  text = "{\"frames\":" + std::to_string(s.frames) + ",\"busy\":" + std::to_string(s.busy) +
         ",\"span\":" + std::to_string(s.span) + ",\"pixelRatio\":" + std::to_string(s.pixelRatio) +
         ",\"scaleStep\":" + std::to_string(s.scaleStep) + "}";
  return text.c_str();
}

/// Draws at `pixelRatio` drawing-buffer pixels per CSS pixel from the next frame on (0: the
/// render scale adapts to the frames again).
EMSCRIPTEN_KEEPALIVE void brushclash_pin_pixel_ratio(double pixelRatio) {
  if (host) host->PinPixelRatio(pixelRatio);
}

}  // extern "C"

int main(int argc, char** argv) {
  try {
    options = ReadArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    hosts::WebHost::ReportProblem("error", e.what());
    return 2;
  }
  hosts::BrowserStorage::Open(kDataDir, Start);
  // The runtime stays: the storage's callback and the display refresh carry on from here.
  return 0;
}
