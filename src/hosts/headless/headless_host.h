#pragma once
// The headless host: runs matches without a window, at a fixed frame rate, with the pointer
// driven by an input script or by the autopilot, and writes the trace. Tests drive it too.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/input_recorder.h"
#include "hosts/headless/input_script.h"
#include "hosts/play/tap_tracker.h"
#include "platform/core/engine.h"

namespace platform {
class Analytics;
class Settings;
}  // namespace platform

namespace scene {
struct Content;
}

namespace hosts {

class Autopilot;

enum class Then { Stop, Next, Restart };

struct HeadlessOptions {
  std::uint64_t seed = 1;
  int fps = 60;
  std::string contentDir;  // folder of levels.json and scene.json
  std::string dataDir;     // settings.json and analytics.jsonl
  /// The level to play, held for the run and never stored (0: the stored one).
  int level = 0;
  std::optional<InputScript> input;
  bool autopilot = false;
  /// Stop a scene after this much game time [seconds]; 0: no limit (a match that ends is
  /// followed per `then`, else the run stops when its result screen shows).
  double maxSeconds = 0.0;
  int matches = 1;
  Then then = Then::Stop;
  std::ostream* trace = nullptr;  // where the trace goes (nullptr: nowhere)
  bool keepTrace = false;         // keep the trace lines in memory (tests)
  /// Where the run's pointer is written as an input script at the end, replacing the file whole
  /// (empty: nowhere). A
  /// recorded run steps in frames of 1/fps s whatever a window's clock says, so that the
  /// script replays the same match.
  std::string recordFile;
  /// Keeps the run's pointer as a record in memory (recording()) without a file (the page).
  bool keepRecording = false;
  /// Asked before every frame of Run(); true ends the run there, as its last match ended.
  std::function<bool()> stopRequested;
  /// Hears, once each, the problems that arise during the run (progress that cannot be saved,
  /// analytics that cannot be written), one line each.
  std::function<void(const std::string&)> onWarning;
};

struct MatchResult {
  int match = 0;   // scene load, from 1
  int level = 0;   // the stored level number of that load
  std::string result = "none";  // "win", "lose" or "none"
  double seconds = 0.0;         // game time the scene ran
};

class HeadlessHost {
 public:
  /// Loads the content (throws scene::ContentError) and prepares the engine.
  explicit HeadlessHost(HeadlessOptions options);
  ~HeadlessHost();

  /// Loads the first scene: BeginStart, then AdvanceStart until it is done.
  void Start();
  /// Begins loading the first scene; AdvanceStart runs its steps, one a call.
  void BeginStart();
  /// Runs the first scene's next load step; true once it is loaded and the run can begin.
  bool AdvanceStart();
  /// How far the first scene's load has come.
  platform::SceneLoadProgress startProgress() const { return engine_->sceneLoadProgress(); }
  /// Runs `frames` frames with the scripted or autopilot pointer.
  void StepFrames(int frames);
  /// Runs one frame of `seconds` with the pointer the caller has set (a person's, in a
  /// window), recorded and followed like every other frame.
  void RunFrame(float seconds);
  /// One frame of the whole run as the options say: the frame, then the result screen's
  /// control pressed or the scene cut short when due. False once the run is over, its summary
  /// written; later calls run nothing. Run() is Start() and this until false.
  bool StepRun();
  /// Ends the run: writes the summary line once (later calls do nothing).
  void Finish();
  /// Runs frames until `done()` holds or `maxFrames` pass; true when `done` held.
  template <typename Done>
  bool RunUntil(Done done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      StepFrames(1);
    }
    return done();
  }
  /// The whole run as the options say, then the summary line; returns the exit status.
  int Run();
  /// Stores `level` as the current level before the run; says so once when it cannot be saved.
  void StoreLevel(int level);
  /// The run's pointer so far, as an input script naming the seed, the first match's level,
  /// the frame rate, the content and the build.
  InputScript recording() const;
  /// Writes the recording to the options' file (done at the end of Run and when the host goes);
  /// throws std::runtime_error naming the file when it cannot.
  void SaveRecording();

  platform::Engine& engine() { return *engine_; }
  const scene::Content& content() const { return *content_; }
  platform::Trace& trace() { return engine_->trace(); }
  platform::Settings& settings() { return *settings_; }
  platform::Analytics& analytics() { return *analytics_; }
  const std::vector<MatchResult>& results() const { return results_; }
  float frameSeconds() const { return 1.0f / static_cast<float>(options_.fps); }
  /// Warnings about the content and the data folder, one line each.
  const std::vector<std::string>& warnings() const { return warnings_; }

  /// Replaces the pointer script from the current frame on (tests).
  void SetInput(InputScript script) { options_.input = std::move(script); }

 private:
  void FeedPointer();
  void TapControls();
  void TrackResult();
  void ReportNewProblems();
  void Warn(const std::string& line);
  void PressResultControl();
  void WriteSummary();

  HeadlessOptions options_;
  std::unique_ptr<scene::Content> content_;
  std::unique_ptr<platform::Settings> settings_;
  std::unique_ptr<platform::Analytics> analytics_;
  std::unique_ptr<platform::Engine> engine_;
  std::unique_ptr<Autopilot> autopilot_;
  std::vector<MatchResult> results_;
  std::vector<std::string> warnings_;
  int resultShownFrame_ = -1;
  TapTracker scriptTaps_;
  InputRecorder recorder_;
  bool recording_ = false;
  bool recordingSaved_ = false;
  bool saveProblemShown_ = false;
  std::string analyticsProblemShown_;
  bool finished_ = false;
  bool starting_ = false;  // the first scene's load is under way
};

}  // namespace hosts
