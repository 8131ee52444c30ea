#include "player/player.h"

#include <algorithm>
#include <cmath>

#include "match/game_manager.h"
#include "match/ragdoll.h"
#include "match/trace_event.h"
#include "platform/anim/animator.h"
#include "platform/anim/rig_builder.h"
#include "platform/core/engine.h"
#include "platform/fx/particle_system.h"
#include "platform/paint/color_reader.h"
#include "platform/paint/paint_decal.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/render/renderer.h"
#include "player/swipe.h"
#include "rivals/enemy.h"
#include "scene/layers.h"
#include "screens/ui_manager.h"

namespace game {

using platform::Object;
using platform::Quat;
using platform::Vec3;

Player* Player::Instance = nullptr;

namespace {
// The brush spins visibly in the character's hand: 1200 degrees per second.
constexpr float kBrushSpin = 1200.0f;
// The character is pressed onto the floor at a steady 2 units a second.
constexpr float kDownwardSpeed = -2.0f;
// Share of the brush holder's size lost per second of a dive (at least all of it in a frame).
constexpr float kBrushShrinkRate = 25.0f;
// Below this local scale the shrinking brush holder is gone from sight.
constexpr float kBrushHiddenScale = 0.1f;
// A push-back is over once the body is down to 1 unit a second.
constexpr float kPushEndSpeedSquared = 1.0f;

// The side sprays fan out backward while running and swing forward while the player recoils.
const Quat kLeftSprayRunning = platform::EulerDegrees(-160.0f, 30.0f, -90.0f);
const Quat kRightSprayRunning = platform::EulerDegrees(-160.0f, -30.0f, -90.0f);
const Quat kLeftSprayPushed = platform::EulerDegrees(-160.0f, 160.0f, -90.0f);
const Quat kRightSprayPushed = platform::EulerDegrees(-160.0f, -160.0f, -90.0f);

bool Playing() { return UIManager::Instance->gameState() == GameState::Play; }

// Positions and speeds are traced to the millimetre: enough to follow a run, short to read.
constexpr int kTraceDecimals = 3;
double Traced(float v) { return platform::TraceRound(static_cast<double>(v), kTraceDecimals); }
}  // namespace

Player::Player() = default;

Player::~Player() {
  if (Instance == this) Instance = nullptr;
}

void Player::OnCreate() { Instance = this; }

// --- Per frame -------------------------------------------------------------------------------

void Player::OnFrame() {
  if (Playing() && !isPushed) Steer();
  if (isPushed) FollowPushBack();
  DiveTest();
  SurfaceTest();
  UpdateBrushHolder();
  if (isDead) {
    leftSplash->object().SetActive(false);
    rightSplash->object().SetActive(false);
  }
  TraceEverySecond();
}

void Player::Steer() {
  brushRenderer->object().transform().RotateLocal(platform::kWorldRight,
                                                  kBrushSpin * engine().frameDelta());
  const platform::Input& input = engine().input();
  if (Swipe::Direction(input) == Vec3(0.0f)) return;
  const Vec3 heading = Swipe::Direction(input);
  const Quat target = platform::LookRotation(heading, platform::kWorldUp);
  platform::Transform& t = object().transform();
  const float blend = std::clamp(rotationSpeed * engine().frameDelta(), 0.0f, 1.0f);
  t.SetRotation(platform::Nlerp(t.Rotation(), target, blend));
}

void Player::FollowPushBack() {
  camPoint->transform().SetPosition(object().transform().Position());
  leftSplash->object().transform().localRotation = kLeftSprayPushed;
  rightSplash->object().transform().localRotation = kRightSprayPushed;
  const Vec3 v = rb->velocity();
  if (glm::dot(v, v) > kPushEndSpeedSquared) return;
  SwitchPaint(true);
  isPushed = false;
  leftSplash->object().transform().localRotation = kLeftSprayRunning;
  rightSplash->object().transform().localRotation = kRightSprayRunning;
}

void Player::DiveTest() {
  const platform::Color32 own = GameManager::selectedLevel->playerfrontColor;
  const bool overOwnPaint = frontColor.r == own.r && frontColor.g == own.g && frontColor.b == own.b;
  if (!isDead && !isPushed && overOwnPaint) ApplyDive();
}

void Player::SurfaceTest() {
  const platform::Color32 own = GameManager::selectedLevel->playerfrontColor;
  if (frontColor.r != own.r && isDiving) ApplySurface();
}

void Player::ApplyDive() {
  const bool begins = !isDiving;
  isDiving = true;
  leftSplash->Stop();
  rightSplash->Stop();
  frontPaint->object().SetActive(false);
  rigBuilder->SetEnabled(false);
  const float shrink = std::min(kBrushShrinkRate * engine().frameDelta(), 1.0f);
  platform::Transform& holder = BrushHolder()->transform();
  holder.localScale = holder.localScale * (1.0f - shrink);
  animator->SetBool("Dive", true);
  hideMesh->object().SetActive(true);
  hideSplash->object().SetActive(true);
  hideSplash->Play();
  speed = divingSpeed;
  renderer->SetEnabled(false);
  if (begins) trace::Emit(engine().trace(), trace::kDive);
}

void Player::ApplySurface() {
  isDiving = false;
  renderer->SetEnabled(true);
  leftSplash->Play();
  rightSplash->Play();
  frontPaint->object().SetActive(true);
  rigBuilder->SetEnabled(true);
  BrushHolder()->SetActive(true);
  animator->SetBool("Dive", false);
  hideSplash->object().SetActive(false);
  hideMesh->object().SetActive(false);
  speed = runningSpeed;
  trace::Emit(engine().trace(), trace::kSurface);
}

void Player::UpdateBrushHolder() {
  Object& holder = *BrushHolder();
  platform::Transform& t = holder.transform();
  const Vec3 normal(kBrushHolderScale);
  if (!isDiving && t.localScale != normal) t.localScale = normal;
  if (isDiving && t.localScale.x <= kBrushHiddenScale) holder.SetActive(false);
}

Object* Player::BrushHolder() const { return brushRenderer->object().parent(); }

void Player::TraceEverySecond() {
  if (!Playing()) return;
  const double now = engine().time().now;
  const double before = now - static_cast<double>(engine().frameDelta());
  if (std::floor(now) <= std::floor(before)) return;
  const Vec3 p = object().transform().Position();
  const Vec3 v = rb->velocity();
  const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
  trace::Emit(engine().trace(), trace::kPlayer,
              platform::TraceFields::array({Traced(p.x), Traced(p.y), Traced(p.z)}), Traced(horizontal));
}

// --- Fixed step ------------------------------------------------------------------------------

void Player::OnFixedStep() {
  if (Playing() && !isPushed) Move();
}

void Player::Move() {
  const Vec3 forward = object().transform().Forward();
  // A fixed step's length times the steps in a second: the character covers `speed` units a
  // second.
  const float perSecond = speed * engine().frameDelta() * platform::Time::kStepsPerSecond;
  // Driven, so that the body's damping and the floor's friction take nothing off the run; a
  // push-back leaves the body undriven, and they slow it as they should.
  rb->Drive(Vec3(forward.x * perSecond, kDownwardSpeed, forward.z * perSecond));
  camPoint->transform().SetPosition(object().transform().Position());
}

// --- Paint -----------------------------------------------------------------------------------

void Player::SwitchPaint(bool on) {
  frontPaint->object().SetActive(on);
  backPaint->object().SetActive(!on);
}

void Player::GetFrontColor() {
  platform::ColorF sample = colorReader->color();
  sample.a = 1.0f;
  frontColor = platform::ToColor32(sample);
}

// --- Contacts --------------------------------------------------------------------------------

void Player::OnTriggerBegin(platform::Collider& other) {
  if (other.object().layer() != scene::layers::kRival || isDiving || isDead || !Playing()) return;
  Enemy& rival = *other.object().GetComponent<Enemy>();
  rival.KnockOut();
  trace::Emit(engine().trace(), trace::kKnockout, trace::kByPlayer, rival.displayName);
  std::erase(GameManager::Instance->enemies, &rival);
}

void Player::KnockOut(const Enemy& by) {
  isDead = true;
  knockedOutBy_ = by.displayName;
  frontCollider->SetTrigger(false);
  animator->SetEnabled(false);
  ragdoll::Release(ragdoll);
  // The brush flies out of the player's hand as a loose part of its own.
  ragdoll::Loosen(*BrushHolder());
}

}  // namespace game
