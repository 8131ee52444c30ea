/*
 * Poses a character's parts by adding weighted waves to the placements they had when the animator
 * first came on. Each frame moves the clip weights, then the phase, and only then writes the local
 * transforms, so the pose uses that frame's values. The rest is captured once, so parts added
 * later stay unposed.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/portable_math.h"

namespace platform {

namespace {
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// Clamps at the target, so a step never overshoots: 0.95 toward 1 by 0.16 gives 1.
float MoveToward(float value, float target, float maxStep) {
  if (value < target) return std::min(value + maxStep, target);
  return std::max(value - maxStep, target);
}
}  // namespace

float Animator::Wave::At(float phase) const {
  return offset + amplitude * Sin(kTurn * (cycles * phase - lag));
}

void Animator::SetBool(std::string_view name, bool value) {
  for (auto& [n, v] : bools_) {
    if (n == name) {
      v = value;
      return;
    }
  }
  bools_.emplace_back(std::string(name), value);
}

bool Animator::GetBool(std::string_view name) const {
  for (const auto& [n, v] : bools_)
    if (n == name) return v;
  return false;
}

void Animator::OnFirstEnable() { CaptureRest(); }

void Animator::OnFrame() {
  const float seconds = engine().frameDelta();
  AdvanceBlend(seconds);
  AdvancePhase(seconds);
  Apply();
}

void Animator::CaptureRest() {
  rest_.assign(parts.size(), Rest{});
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Rest& rest = rest_[i];
    rest.part = parts[i];
    if (!rest.part) continue;
    rest.rotation = rest.part->transform().localRotation;
    rest.position = rest.part->transform().localPosition;
    for (const Clip& clip : clips) {
      if (i >= clip.motions.size()) continue;
      // Gathered over the clips as they are now; a placement that none of them moves is never
      // written by Apply.
      rest.swings = rest.swings || !clip.motions[i].swing.IsZero();
      rest.lifts = rest.lifts || !clip.motions[i].lift.IsZero();
    }
  }
  weights_.assign(clips.size(), 0.0f);
}

void Animator::AdvanceBlend(float seconds) {
  weights_.resize(clips.size(), 0.0f);
  bool shown = false;
  const float step = blendRate * seconds;
  for (std::size_t c = 0; c < clips.size(); ++c) {
    const bool shows = !shown && GetBool(clips[c].parameter);
    shown = shown || shows;
    // The old clip falls as fast as the new one rises: at rate 8 and 0.02 s a step is 0.16, so a
    // full fade takes 7 frames.
    weights_[c] = MoveToward(weights_[c], shows ? 1.0f : 0.0f, step);
  }
}

void Animator::AdvancePhase(float seconds) {
  phase_ += seconds * cycleRate * speedScale;
  // Taking off the floor wraps both ways: 1.02 becomes 0.02, and -0.1 from a negative speed
  // becomes 0.9.
  phase_ -= std::floor(phase_);
}

void Animator::Apply() const {
  for (std::size_t i = 0; i < rest_.size(); ++i) {
    const Rest& rest = rest_[i];
    if (!rest.part || (!rest.swings && !rest.lifts)) continue;
    float swing = 0.0f, lift = 0.0f;
    for (std::size_t c = 0; c < clips.size() && c < weights_.size(); ++c) {
      if (i >= clips[c].motions.size()) continue;
      const Motion& m = clips[c].motions[i];
      swing += weights_[c] * m.swing.At(phase_);
      lift += weights_[c] * m.lift.At(phase_);
    }
    Transform& t = rest.part->transform();
    // Built from the captured rest, not the current pose, so turns don't pile up and zero weights
    // bring the rest back.
    if (rest.swings)
      t.localRotation = glm::normalize(rest.rotation * AngleAxis(glm::radians(swing), kWorldRight));
    if (rest.lifts) t.localPosition = rest.position + kWorldUp * lift;
  }
}

}  // namespace platform
