#include "hosts/play/play_host.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "hosts/player_settings.h"
#include "look/gl_renderer.h"
#include "look/gpu_fence.h"
#include "look/ui_renderer.h"
#include "platform/core/engine.h"
#include "platform/core/trace.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/settings/settings.h"
#include "platform/ui/button.h"
#include "scene/content.h"

namespace hosts {

namespace {
// The window's own choices, beside the game's settings.
constexpr const char* kSoundFile = "sound.json";
}  // namespace

PlayHost::PlayHost(PlayOptions options)
    : options_(std::move(options)),
      session_(options_.session),
      canvas_(static_cast<float>(session_.content().ui.screenWidth),
              static_cast<float>(session_.content().ui.screenHeight)),
      pointerCanvas_(canvas_),
      framePointerCanvas_(canvas_),
      fontMetrics_(options_.fontPath) {
  const scene::UiContent& ui = session_.content().ui;
  hudTexts_ = {ui.tips, ui.knockedOutBy, ui.pausedTitle, ui.resumeLabel, ui.quitLabel};
  soundChoice_ = std::make_unique<platform::Settings>(options_.session.dataDir, platform::Settings::Ranges{},
                                                     kSoundFile);
  if (!soundChoice_->Warning().empty()) soundWarning_ = soundChoice_->Warning();
  mixer_.SetMuted(options_.mute || soundChoice_->GetInt("muted", 0) != 0);
  systemReducesMotion_ = options_.systemReducesMotion;
  appearance_ = PlayerSettings::Read(session_.settings(), systemReducesMotion_);
  // The sounds and the effects hear the match as it happens; they only listen.
  session_.trace().SetListener([this](std::string_view event, const platform::TraceFields& fields) {
    sounds_.OnEvent(event, fields);
    look_.OnEvent(event, fields);
    for (const EventListener& listener : listeners_) listener(event, fields);
  });
}

PlayHost::~PlayHost() = default;

bool PlayHost::AttachWindow(PlayWindow& window, bool smoothEdges, std::string* problem) {
  return AttachWindowLinking(window, smoothEdges, problem) && FinishRenderers(problem);
}

bool PlayHost::AttachWindowLinking(PlayWindow& window, bool smoothEdges, std::string* problem) {
  smoothEdges_ = smoothEdges;
  graphicsLost_ = false;
  if (!BuildRenderers(problem, false)) {
    DetachWindow();
    return false;
  }
  window_ = &window;
  PrepareFrame();
  // The driver makes the scene's target while the scene loads, not in the first frame.
  scene_->PrepareTarget(width_, height_);
  renderersMade_ = std::make_unique<presentation::GpuFence>();
  return true;
}

bool PlayHost::RenderersLinked() const {
  if (!scene_ || !ui_) return false;
  if (renderersMade_ && !renderersMade_->Passed()) return false;
  return scene_->ProgramsLinked() && ui_->ProgramsLinked();
}

bool PlayHost::FinishRenderers(std::string* problem) {
  renderersMade_.reset();
  try {
    scene_->FinishPrograms();
    ui_->FinishPrograms();
  } catch (const std::runtime_error& e) {
    *problem = e.what();
    DetachWindow();
    return false;
  }
  return true;
}

bool PlayHost::BuildRenderers(std::string* problem, bool waitForShaders) {
  try {
    scene_ = std::make_unique<presentation::GlRenderer>(smoothEdges_);
    ui_ = std::make_unique<presentation::UiRenderer>(options_.fontPath);
    if (waitForShaders) {
      scene_->FinishPrograms();
      ui_->FinishPrograms();
    }
  } catch (const std::runtime_error& e) {
    *problem = e.what();
    return false;
  }
  return true;
}

void PlayHost::RebuildRenderers() {
  // The old renderers' objects went with the lost context; their deletes find nothing.
  ui_.reset();
  scene_.reset();
  std::string problem;
  if (!BuildRenderers(&problem)) throw std::runtime_error("the graphics came back but cannot draw: " + problem);
  graphicsLost_ = false;
}

void PlayHost::DetachWindow() {
  renderersMade_.reset();
  ui_.reset();
  scene_.reset();
  window_ = nullptr;
}

void PlayHost::Start() { session_.Start(); }

void PlayHost::PlayFrame(float seconds, bool draw) {
  TakeEvents();
  if (quit_) return;
  if (backToStart_) BackToStart();
  if (!paused_) {
    if (!scripted())
      StepLive(seconds);
    else if (!StepScripted(true))
      quit_ = true;  // the scripted run is over, as a headless one would be
  }
  Present(scripted() ? session_.frameSeconds() : seconds, draw);
}

void PlayHost::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    TakeEvents();
    if (!paused_) StepScripted(false);
    Present(session_.frameSeconds());
  }
}

void PlayHost::Present(float seconds, bool draw) {
  // A paused match is drawn to the window as it is now, turned or resized.
  FitCanvases();
  snapshot_ = presentation::MatchSnapshot::Take(engine(), appearance_);
  ArrangeCanvases();
  look_.Advance(snapshot_, seconds);
  sounds_.Follow(snapshot_.brushOnFloor && !paused_, seconds);
  if (draw) Draw();
}

OverlayState PlayHost::overlay() const {
  OverlayState o;
  o.muted = mixer_.muted();
  o.paused = paused_;
  o.playing = snapshot_.screen == presentation::MatchSnapshot::Screen::Play;
  o.start = snapshot_.screen == presentation::MatchSnapshot::Screen::Start;
  o.settingsOpen = settingsOpen_;
  o.vibration = static_cast<bool>(vibration_.toggle);
  o.vibrationOn = vibration_.on && vibration_.on();
  o.appearance = appearance_;
  return o;
}

void PlayHost::OpenSettings() {
  if (settingsOpen_) return;
  settingsOpen_ = true;
  pausedBeforeSettings_ = paused_;
  paused_ = true;
}

void PlayHost::CloseSettings() {
  if (!settingsOpen_) return;
  settingsOpen_ = false;
  paused_ = pausedBeforeSettings_;
}

void PlayHost::Choose(const presentation::Appearance& chosen) {
  platform::Settings& settings = session_.settings();
  // The choice holds for this run even when the disk cannot keep it.
  if (!PlayerSettings::Store(settings, appearance_, chosen)) choiceWarning_ = settings.SaveProblem();
  appearance_ = chosen;
}

void PlayHost::FollowSystemMotion(bool reduces) {
  if (reduces == systemReducesMotion_) return;
  systemReducesMotion_ = reduces;
  appearance_.reducedMotion = PlayerSettings::Read(session_.settings(), reduces).reducedMotion;
}

void PlayHost::ToggleSound() {
  const bool muted = !mixer_.muted();
  mixer_.SetMuted(muted);
  try {
    soundChoice_->SetInt("muted", muted ? 1 : 0);
  } catch (const std::runtime_error& e) {
    // The sound still follows the choice; only remembering it failed.
    soundWarning_ = e.what();
  }
}

void PlayHost::OnControl(Overlay::Control control) {
  switch (control) {
    case Overlay::Control::Sound: ToggleSound(); break;
    case Overlay::Control::Pause: paused_ = true; break;
    case Overlay::Control::Resume: paused_ = false; break;
    case Overlay::Control::Quit:
      if (options_.quitGoesToStart)
        backToStart_ = true;
      else
        quit_ = true;
      break;
    case Overlay::Control::Settings:
    case Overlay::Control::PanelSettings: OpenSettings(); break;
    case Overlay::Control::Done: CloseSettings(); break;
    case Overlay::Control::SoundRow: ToggleSound(); break;
    case Overlay::Control::VibrationSwitch:
    case Overlay::Control::VibrationRow:
      if (vibration_.toggle) vibration_.toggle();
      break;
    case Overlay::Control::ColorsRow: {
      presentation::Appearance next = appearance_;
      next.colors = next.colors == presentation::ColorMode::Default ? presentation::ColorMode::Distinct
                                                                    : presentation::ColorMode::Default;
      Choose(next);
      break;
    }
    case Overlay::Control::MotionRow: {
      presentation::Appearance next = appearance_;
      next.reducedMotion = !next.reducedMotion;
      Choose(next);
      break;
    }
    case Overlay::Control::TextRow: {
      presentation::Appearance next = appearance_;
      next.textSize = next.textSize == presentation::TextSize::Normal ? presentation::TextSize::Large
                                                                      : presentation::TextSize::Normal;
      Choose(next);
      break;
    }
    case Overlay::Control::None: break;
  }
}

bool PlayHost::MatchRuns() const {
  // After a knock-out the match plays out its fall a moment before the result screen shows.
  using Screen = presentation::MatchSnapshot::Screen;
  const Screen s = snapshot_.screen;
  return (s == Screen::Play || s == Screen::Win || s == Screen::Lose) && !snapshot_.resultPanel;
}

bool PlayHost::scripted() const {
  return options_.session.autopilot || options_.session.input.has_value();
}

void PlayHost::TakeEvents() {
  WindowEvent event;
  while (window_ && window_->NextEvent(&event)) OnEvent(event);
}

void PlayHost::OnEvent(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::Close:
      quit_ = true;
      break;
    case WindowEvent::Kind::KeyDown:
      // Escape closes the settings screen first, back to what it was opened from; then it
      // closes the pause panel, or opens it while a match runs, never on the start or the
      // result screens.
      if (event.key == Key::Escape && settingsOpen_)
        CloseSettings();
      else if (event.key == Key::Escape && paused_)
        paused_ = false;
      else if (event.key == Key::Escape && MatchRuns())
        paused_ = true;
      if (event.key == Key::M) ToggleSound();
      break;
    case WindowEvent::Kind::Focus:
      // Back in focus the game still waits for Resume: the player may not be ready.
      if (!event.focused) paused_ = pausedBeforeSettings_ = true;
      break;
    case WindowEvent::Kind::GraphicsLost:
      // As a lost focus: the player comes back to the pause panel, not to a match gone on.
      graphicsLost_ = true;
      paused_ = pausedBeforeSettings_ = true;
      break;
    case WindowEvent::Kind::GraphicsBack:
      if (graphicsLost_) RebuildRenderers();
      break;
    case WindowEvent::Kind::Pointer:
      OnPointer(event.pointer);
      break;
  }
}

void PlayHost::OnPointer(const PointerEvent& event) {
  // A press on one of the window's controls is the window's until it lifts: the game never
  // hears it, and the control acts when it lifts still on it.
  if (pressedControl_ != Overlay::Control::None) {
    if (event.phase != PointerEvent::Phase::Up) return;
    const Overlay::Control pressed = pressedControl_;
    pressedControl_ = Overlay::Control::None;
    if (Overlay::At(event.position, overlay(), pointerCanvas_) == pressed) OnControl(pressed);
    return;
  }
  if (event.phase == PointerEvent::Phase::Down && !pointer_.held()) {
    const Overlay::Control control = Overlay::At(event.position, overlay(), pointerCanvas_);
    if (control != Overlay::Control::None) {
      pressedControl_ = control;
      return;
    }
  }
  if (paused_) return;
  if (!pointer_.Apply(event)) return;
  // Presses land between frames, as the headless host's do.
  if (platform::Button* b = personTaps_.Track(pointer_.held(), pointer_.position(), pointerCanvas_, engine()))
    b->Press();
}

void PlayHost::FitCanvases() {
  if (window_) window_->DrawableSize(&width_, &height_);
  width_ = std::max(width_, 1);
  height_ = std::max(height_, 1);
  int pointerWidth = width_, pointerHeight = height_;
  if (window_) window_->PointerSize(&pointerWidth, &pointerHeight);
  const ScreenEdges edges = window_ ? window_->Edges() : ScreenEdges{};
  const auto fit = [&edges, this](UiCanvas& canvas, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    canvas.SetScreen(width, height);
    canvas.SetEdges(edges.top * h, edges.right * w, edges.bottom * h, edges.left * w);
    canvas.SetSmallestControl(edges.smallestControl * h);
    canvas.SetPoint(edges.point * h);
    canvas.SetTextSize(appearance_.textSize);
  };
  fit(canvas_, width_, height_);
  fit(pointerCanvas_, std::max(pointerWidth, 1), std::max(pointerHeight, 1));
  framePointerCanvas_.SetScreen(std::max(pointerWidth, 1), std::max(pointerHeight, 1));
}

void PlayHost::ArrangeCanvases() {
  const presentation::LayoutTexts texts{hudTexts_.tips, hudTexts_.knockedOutBy};
  layout_.Arrange(engine(), snapshot_, texts, canvas_);
  layout_.Arrange(engine(), snapshot_, texts, pointerCanvas_);
}

void PlayHost::PrepareFrame() {
  FitCanvases();
  platform::Engine& e = engine();
  if (e.sceneLoads() == 0) return;
  // A scripted pointer keeps the screen it was written for, and the bot the screen it was
  // tuned on (so it plays the match it plays headless); a person's pointer reaches the game on
  // the game frame's screen (see GameFramePointer). The camera keeps the content's aspect: the
  // window only frames the drawing around it (look/view_frame.h).
  if (!scripted()) e.input().SetScreen(session_.content().ui.screenWidth, session_.content().ui.screenHeight);
  e.render().debugLines.enabled = options_.gizmos;
}

bool PlayHost::StepScripted(bool asRun) {
  PrepareFrame();
  if (!asRun) {
    session_.StepFrames(1);
  } else if (!session_.StepRun()) {
    return false;
  }
  // A script's taps are the session's own, as in every host. The bot's are tapped here, but not
  // in a run: there the run presses the result screen's controls, exactly as headless.
  if (asRun || !options_.session.autopilot) return true;
  // On the plain screen it was tuned on, as headless: the window's edges never move its taps.
  const platform::Input& input = engine().input();
  UiCanvas scriptCanvas(canvas_.referenceWidth(), canvas_.referenceHeight());
  scriptCanvas.SetScreen(input.ScreenWidth(), input.ScreenHeight());
  const platform::Vec3 at = input.Position();
  if (platform::Button* b = scriptTaps_.Track(input.Held(), platform::Vec2(at.x, at.y), scriptCanvas, engine()))
    b->Press();
  return true;
}

void PlayHost::BackToStart() {
  backToStart_ = false;
  paused_ = false;
  settingsOpen_ = false;
  session_.Start();
}

void PlayHost::StepLive(float seconds) {
  PrepareFrame();
  engine().input().SetPointer(pointer_.TakeHeldForFrame(), GameFramePointer(pointer_.position()));
  session_.RunFrame(seconds);
}

// The reference screen of the HUD is the game frame's screen: a pointer goes there as the HUD
// is placed in a window without safe-area edges, so a drag steers as the same drag in those
// pixels does headless, and a finger on a control lands on it in the game's pixels too (a
// record replays the tap; under a phone's edges the HUD is fitted smaller, and the host presses
// the control it drew). The edges never change what a drag does in the match.
platform::Vec2 PlayHost::GameFramePointer(platform::Vec2 window) const {
  return framePointerCanvas_.ToReference(window) + platform::Vec2(canvas_.referenceWidth(), canvas_.referenceHeight()) * 0.5f;
}

void PlayHost::Draw() {
  if (!scene_ || graphicsLost_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  scene_->Draw(engine(), snapshot_, look_, width_, height_, options_.gizmos);
  ui_->Draw(engine(), canvas_, snapshot_, look_, overlay(), hudTexts_);
}

void PlayHost::Redraw() {
  Present(0.0f);
  if (scene_ && !graphicsLost_) glFinish();
}

WindowPixels PlayHost::ReadPixels() const {
  WindowPixels out;
  out.width = width_;
  out.height = height_;
  const std::size_t row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height_));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  out.rgba.resize(bottomUp.size());
  // GL hands rows from the bottom up; images go from the top down.
  for (int y = 0; y < height_; ++y)
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row,
                bottomUp.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
  // What was drawn is opaque, whatever the blending left in the alpha channel.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return out;
}

std::vector<std::string> PlayHost::warnings() const {
  std::vector<std::string> all = session_.warnings();
  if (!soundWarning_.empty()) all.push_back(soundWarning_);
  if (!choiceWarning_.empty()) all.push_back("settings cannot be saved (" + choiceWarning_ + "); they hold for this run");
  if (ui_ && !ui_->warning().empty()) all.push_back(ui_->warning());
  return all;
}

}  // namespace hosts
