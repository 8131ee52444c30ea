#include "hosts/headless/headless_host.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "hosts/headless/autopilot.h"
#include "look/ui_canvas.h"
#include "match/match_view.h"
#include "match/object_names.h"
#include "match/trace_event.h"
#include "platform/analytics/analytics.h"
#include "platform/files/replaced_file.h"
#include "hosts/player_settings.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "scene/content.h"
#include "scene/scene_assembly.h"

namespace hosts {

namespace {
// Without a limit of its own, a scene that nobody plays stops after this much game time.
constexpr double kDefaultSceneLimit = 120.0;
// The host presses the result screen's control this long after the screen shows [seconds].
constexpr double kPressDelay = 1.0;
}  // namespace

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
  content_ = scene::LoadContent(options_.contentDir);
  warnings_ = content_->warnings;
  // Beside the level, the file keeps the player's choices of how the game is drawn.
  settings_ = std::make_unique<platform::Settings>(options_.dataDir, PlayerSettings::Ranges(), "settings.json",
                                                   PlayerSettings::Choices());
  if (!settings_->Warning().empty()) warnings_.push_back(settings_->Warning());
  if (options_.level > 0) settings_->Hold("level", options_.level);
  analytics_ = std::make_unique<platform::Analytics>();
  analytics_->OpenFile(options_.dataDir);
  if (!analytics_->Warning().empty()) warnings_.push_back(analytics_->Warning());
  analyticsProblemShown_ = analytics_->Warning();
  if (!options_.recordFile.empty()) {
    // Found out before the run, not after it, and without touching the record already there.
    if (const std::string problem = platform::ReplacedFile(options_.recordFile).Problem(); !problem.empty())
      throw std::invalid_argument(problem);
    recording_ = true;
  }
  recording_ = recording_ || options_.keepRecording;
  if (options_.input && !options_.input->content.empty()) {
    // Other content plays another match from the same pointer: nothing is played.
    const std::string here = InputScript::ContentText(content_->fingerprint);
    if (options_.input->content != here)
      throw std::invalid_argument(options_.input->source + ": $.content: recorded against other content (" +
                                  options_.input->content + ", here " + here + " in " + options_.contentDir +
                                  "); replay it with the content it was made with");
  }

  engine_ = std::make_unique<platform::Engine>(options_.seed);
  engine_->UseSettings(*settings_);
  engine_->UseAnalytics(*analytics_);
  engine_->trace().WriteTo(options_.trace);
  engine_->trace().KeepInMemory(options_.keepTrace);
  const scene::Content* content = content_.get();
  engine_->SetSceneSteps([content](int) { return scene::GameSceneSteps(*content); });
  // Without a script the pointer is read against the content's reference screen.
  const int width = options_.input ? options_.input->width : content_->ui.screenWidth;
  const int height = options_.input ? options_.input->height : content_->ui.screenHeight;
  engine_->input().SetScreen(width, height);
  // The bot has its own generator: switching it on must not change what the rivals draw.
  if (options_.autopilot) autopilot_ = std::make_unique<Autopilot>(options_.seed * 7919 + 17);
}

HeadlessHost::~HeadlessHost() {
  if (recording_ && !recordingSaved_) {
    try {
      SaveRecording();
    } catch (const std::runtime_error& e) {
      Warn(e.what());
    }
  }
  // The engine's components refer to the content; they go first.
  engine_.reset();
}

void HeadlessHost::Start() {
  BeginStart();
  while (!AdvanceStart()) {
  }
}

void HeadlessHost::BeginStart() {
  engine_->BeginSceneLoad(0);
  starting_ = true;
}

bool HeadlessHost::AdvanceStart() {
  if (!starting_) return true;
  if (!engine_->AdvanceSceneLoad()) return false;
  starting_ = false;
  results_.push_back({engine_->sceneLoads(), game::MatchView::Glance().level, "none", 0.0});
  resultShownFrame_ = -1;
  return true;
}

void HeadlessHost::FeedPointer() {
  platform::Input& input = engine_->input();
  if (autopilot_) {
    const Autopilot::PointerState p = autopilot_->Next(*engine_, input.ScreenWidth(), input.ScreenHeight());
    input.SetPointer(p.held, p.position);
    return;
  }
  const InputStep* step =
      options_.input ? options_.input->At(engine_->time().frame, engine_->sceneLoads()) : nullptr;
  if (step)
    input.SetPointer(step->down, step->position);
  else
    input.SetPointer(false, input.Position());
  TapControls();
}

// A scripted pointer taps the result screens' controls as a person's finger does in a window:
// the control is pressed before the frame that sees the finger lift.
void HeadlessHost::TapControls() {
  if (!options_.input) return;
  const platform::Input& input = engine_->input();
  presentation::UiCanvas canvas(static_cast<float>(content_->ui.screenWidth), static_cast<float>(content_->ui.screenHeight));
  canvas.SetScreen(input.ScreenWidth(), input.ScreenHeight());
  const platform::Vec3 at = input.Position();
  if (platform::Button* b = scriptTaps_.Track(input.Held(), platform::Vec2(at.x, at.y), canvas, *engine_)) b->Press();
}

void HeadlessHost::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    FeedPointer();
    RunFrame(frameSeconds());
  }
}

void HeadlessHost::RunFrame(float seconds) {
  const platform::Input& input = engine_->input();
  if (recording_) {
    seconds = frameSeconds();
    recordingSaved_ = false;
    const platform::Vec3 at = input.Position();
    recorder_.Observe(engine_->sceneLoads(), engine_->time().frame, input.Held(), platform::Vec2(at.x, at.y),
                      input.ScreenWidth(), input.ScreenHeight());
  }
  const int loadsBefore = engine_->sceneLoads();
  engine_->RunFrame(seconds);
  if (engine_->sceneLoads() != loadsBefore) {
    results_.push_back({engine_->sceneLoads(), game::MatchView::Glance().level, "none", 0.0});
    resultShownFrame_ = -1;
  } else {
    TrackResult();
  }
  ReportNewProblems();
}

void HeadlessHost::StoreLevel(int level) {
  settings_->SetInt("level", level);
  ReportNewProblems();
}

// Each problem once: a full disk must not fill the terminal, nor stop the game.
void HeadlessHost::ReportNewProblems() {
  if (!saveProblemShown_ && !settings_->SaveProblem().empty()) {
    saveProblemShown_ = true;
    Warn("progress cannot be saved (" + settings_->SaveProblem() + "); play goes on");
  }
  if (analytics_->Warning() != analyticsProblemShown_) {
    analyticsProblemShown_ = analytics_->Warning();
    if (!analyticsProblemShown_.empty()) Warn(analyticsProblemShown_);
  }
}

void HeadlessHost::Warn(const std::string& line) {
  if (options_.onWarning) options_.onWarning(line);
}

InputScript HeadlessHost::recording() const {
  InputScript script = recorder_.script();
  script.seed = options_.seed;
  if (!results_.empty()) script.level = results_.front().level;
  script.fps = options_.fps;
  script.content = InputScript::ContentText(content_->fingerprint);
  script.build = BRUSHCLASH_VERSION;
  return script;
}

void HeadlessHost::SaveRecording() {
  if (!recording_ || options_.recordFile.empty()) return;
  recordingSaved_ = true;
  platform::ReplacedFile(options_.recordFile).Write(recording().ToText());
}

void HeadlessHost::TrackResult() {
  const game::PanelView panel = game::MatchView::Glance().panel;
  MatchResult& current = results_.back();
  current.seconds = engine_->time().now;
  const bool win = panel == game::PanelView::Win, lose = panel == game::PanelView::Lose;
  if (!win && !lose) return;
  current.result = lose ? "lose" : "win";
  if (resultShownFrame_ < 0) resultShownFrame_ = static_cast<int>(engine_->time().frame);
}

void HeadlessHost::PressResultControl() {
  // The win screen offers the next level or the same again, the lose screen another try.
  const bool won = results_.back().result == "win";
  const char* control = !won                         ? game::names::kRestartButton
                        : options_.then == Then::Next ? game::names::kNextButton
                                                      : game::names::kReplayButton;
  engine_->Find(control)->GetComponent<platform::Button>()->Press();
}

bool HeadlessHost::StepRun() {
  if (finished_) return false;
  if (options_.stopRequested && options_.stopRequested()) {
    // Stopped from outside (Ctrl-C): what was played is a whole run, summary and all.
    Finish();
    return false;
  }
  const double limit = options_.maxSeconds > 0 ? options_.maxSeconds : kDefaultSceneLimit;
  const int pressFrames = static_cast<int>(std::lround(kPressDelay * options_.fps));
  StepFrames(1);
  const bool lastMatch = static_cast<int>(results_.size()) >= options_.matches;
  const bool shownLongEnough =
      resultShownFrame_ >= 0 && engine_->time().frame - resultShownFrame_ >= pressFrames;
  if (shownLongEnough) {
    if (lastMatch) {
      Finish();
      return false;
    }
    PressResultControl();
    resultShownFrame_ = -1;
    return true;
  }
  if (engine_->time().now >= limit - 1e-9) {
    if (lastMatch) {
      Finish();
      return false;
    }
    // A scene cut short by the limit is played again, so the run still ends.
    engine_->LoadScene(0);
  }
  return true;
}

int HeadlessHost::Run() {
  Start();
  while (StepRun()) {
  }
  SaveRecording();
  return 0;
}

void HeadlessHost::Finish() {
  if (finished_) return;
  finished_ = true;
  WriteSummary();
}

void HeadlessHost::WriteSummary() {
  platform::TraceFields matches = platform::TraceFields::array();
  int wins = 0, losses = 0;
  for (const MatchResult& r : results_) {
    matches.push_back({{"match", r.match}, {"level", r.level}, {"result", r.result},
                       {"seconds", platform::TraceRound(r.seconds, 3)}});
    wins += r.result == "win";
    losses += r.result == "lose";
  }
  game::trace::Emit(engine_->trace(), game::trace::kSummary, matches, wins, losses, options_.seed,
                    options_.fps);
  if (options_.trace) options_.trace->flush();
}

}  // namespace hosts
