#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace platform {

namespace {
// A stride swings each leg 35 degrees forward and back of where it hangs.
constexpr float kLegSwingDegrees = 35.0f;
// Feet flick less than the legs and trail them by an eighth of a stride.
constexpr float kFootSwingDegrees = 20.0f;
constexpr float kFootLagCycles = 0.125f;
// Arms swing against the legs, a little less far.
constexpr float kArmSwingDegrees = 28.0f;
// The body rises 4 cm on every footfall, twice per stride [world units].
constexpr float kBodyBob = 0.04f;
// Diving: legs straight out behind, arms straight out in front.
constexpr float kDiveLegDegrees = 90.0f;
constexpr float kDiveArmDegrees = -90.0f;
// Poses fade in and out over an eighth of a second, so starting to run or diving never pops.
constexpr float kBlendPerSecond = 8.0f;

float MoveToward(float value, float target, float maxStep) {
  if (value < target) return std::min(value + maxStep, target);
  return std::max(value - maxStep, target);
}
}  // namespace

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
  Apply(BlendedPose());
}

void Animator::CaptureRest() {
  auto capture = [](Object* limb) {
    Rest rest;
    rest.limb = limb;
    if (limb) {
      rest.rotation = limb->transform().localRotation;
      rest.position = limb->transform().localPosition;
    }
    return rest;
  };
  leftLeg_ = capture(limbs.leftLeg);
  rightLeg_ = capture(limbs.rightLeg);
  leftFoot_ = capture(limbs.leftFoot);
  rightFoot_ = capture(limbs.rightFoot);
  leftArm_ = capture(limbs.leftArm);
  rightArm_ = capture(limbs.rightArm);
  body_ = capture(limbs.body);
}

void Animator::AdvanceBlend(float seconds) {
  // A dive overrides the stride: the character is flat in its paint.
  const bool diving = GetBool("Dive");
  const bool running = GetBool("Run") && !diving;
  const float step = kBlendPerSecond * seconds;
  runWeight_ = MoveToward(runWeight_, running ? 1.0f : 0.0f, step);
  diveWeight_ = MoveToward(diveWeight_, diving ? 1.0f : 0.0f, step);
}

void Animator::AdvancePhase(float seconds) {
  phase_ += seconds * cycleRate * speedScale;
  phase_ -= std::floor(phase_);
}

Animator::Pose Animator::RunPose() const {
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  const float stride = std::sin(kTurn * phase_);
  const float footStride = std::sin(kTurn * (phase_ - kFootLagCycles));
  Pose pose;
  pose.leftLeg = kLegSwingDegrees * stride;
  pose.rightLeg = -pose.leftLeg;
  pose.leftFoot = kFootSwingDegrees * footStride;
  pose.rightFoot = -pose.leftFoot;
  pose.leftArm = -kArmSwingDegrees * stride;
  pose.rightArm = -pose.leftArm;
  pose.bodyLift = kBodyBob * 0.5f * (1.0f - std::cos(2.0f * kTurn * phase_));
  return pose;
}

Animator::Pose Animator::DivePose() {
  Pose pose;
  pose.leftLeg = pose.rightLeg = kDiveLegDegrees;
  pose.leftArm = pose.rightArm = kDiveArmDegrees;
  return pose;
}

Animator::Pose Animator::BlendedPose() const {
  const Pose run = RunPose();
  const Pose dive = DivePose();
  auto mix = [&](float Pose::*part) { return runWeight_ * run.*part + diveWeight_ * dive.*part; };
  Pose pose;
  pose.leftLeg = mix(&Pose::leftLeg);
  pose.rightLeg = mix(&Pose::rightLeg);
  pose.leftFoot = mix(&Pose::leftFoot);
  pose.rightFoot = mix(&Pose::rightFoot);
  pose.leftArm = mix(&Pose::leftArm);
  pose.rightArm = mix(&Pose::rightArm);
  pose.bodyLift = mix(&Pose::bodyLift);
  return pose;
}

void Animator::Apply(const Pose& pose) {
  Swing(leftLeg_, pose.leftLeg);
  Swing(rightLeg_, pose.rightLeg);
  Swing(leftFoot_, pose.leftFoot);
  Swing(rightFoot_, pose.rightFoot);
  Swing(leftArm_, pose.leftArm);
  Swing(rightArm_, pose.rightArm);
  if (body_.limb) body_.limb->transform().localPosition = body_.position + kWorldUp * pose.bodyLift;
}

void Animator::Swing(const Rest& rest, float degrees) {
  if (!rest.limb) return;
  rest.limb->transform().localRotation =
      glm::normalize(rest.rotation * glm::angleAxis(glm::radians(degrees), kWorldRight));
}

}  // namespace platform
