#include "rivals/enemy.h"

#include "match/game_manager.h"
#include "match/ragdoll.h"
#include "match/trace_event.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/fx/particle_system.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/debug_lines.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "player/player.h"
#include "scene/layers.h"
#include "screens/ui_manager.h"

namespace game {

using platform::Vec3;

namespace {
// A walk point counts as reached this close [world units].
constexpr float kWalkPointReached = 1.5f;
// Ground must lie within this far below a walk point [world units].
constexpr float kGroundProbe = 2.0f;
// The rival swings round to face the player at this rate while attacking [per second].
constexpr float kTurnRate = 5.0f;
// The lose screen follows the player's knock-out after this long [seconds].
constexpr float kLoseDelay = 1.0f;
// A knocked-out rival's brush falls as a heavy loose part.
constexpr float kDroppedBrushMass = 20.0f;

constexpr platform::ColorF kAttackGizmo{1.0f, 0.0f, 0.0f, 1.0f};
constexpr platform::ColorF kSightGizmo{1.0f, 0.92f, 0.016f, 1.0f};

GameState State() { return UIManager::Instance->gameState(); }
}  // namespace

Enemy::Enemy() {
  PublishMethod("EndAttack", [this] { EndAttack(); });
  PublishMethod("RearmAttack", [this] { RearmAttack(); });
}

Enemy::~Enemy() {
  if (GameManager::Instance) GameManager::Instance->Forget(*this);
}

void Enemy::OnFirstEnable() { player = Player::Instance; }

// --- Per frame -------------------------------------------------------------------------------

void Enemy::OnFrame() {
  if (State() == GameState::Play && !isDead) {
    {
      // Both ranges look at the same scene: nothing moves between the two looks.
      const platform::PhysicsWorld::StillQueries still(engine().physics());
      playerInSightRange = PlayerWithin(sightRange);
      playerInAttackRange = PlayerWithin(attackRange);
    }
    Decide();
    if (playerInAttackRange && attackPhase_ == AttackPhase::During) TurnTowardPlayer();
  }
  FollowBrushVisibility();
  RemoveWhenOffScreen();
  HaltAfterMatch();
  DrawGizmo();
}

bool Enemy::PlayerWithin(float radius) const {
  return engine().physics().CheckSphere(object().transform().Position(), radius, whatIsPlayer);
}

void Enemy::Decide() {
  if (!playerInSightRange && !playerInAttackRange) Patrol();
  if (playerInSightRange && !playerInAttackRange) ChasePlayer();
  if (playerInSightRange && playerInAttackRange) BeginAttack();
  // In attack range but out of sight (an attack sphere larger than the sight sphere): the rival
  // keeps whatever it was doing.
}

void Enemy::TurnTowardPlayer() {
  platform::Transform& t = object().transform();
  const Vec3 toPlayer = player->object().transform().Position() - t.Position();
  const platform::Quat target = platform::LookRotation(toPlayer, platform::kWorldUp);
  t.SetRotation(platform::Slerp(t.Rotation(), target, kTurnRate * engine().frameDelta()));
}

void Enemy::FollowBrushVisibility() {
  const bool running = !isDead && brushRenderer->IsVisible();
  if (running) {
    leftSplash->Play();
    rightSplash->Play();
  } else {
    leftSplash->Stop();
    rightSplash->Stop();
  }
  animator->SetBool("Run", running);
}

void Enemy::RemoveWhenOffScreen() {
  // A knocked-out rival lies where it fell until nobody can see its brush any more.
  if (isDead && !brushRenderer->IsVisible()) engine().Destroy(object());
}

void Enemy::HaltAfterMatch() {
  const GameState state = State();
  if (state == GameState::Win || state == GameState::Lose) agent->SetEnabled(false);
}

void Enemy::DrawGizmo() {
  platform::DebugLines& lines = engine().render().debugLines;
  if (!lines.enabled) return;
  const Vec3 at = object().transform().Position();
  lines.Sphere(at, attackRange, kAttackGizmo);
  lines.Sphere(at, sightRange, kSightGizmo);
  lines.Ray(walkPoint, -object().transform().Up(), 1.0f, kSightGizmo);
}

// --- Patrol and chase ------------------------------------------------------------------------

void Enemy::Patrol() {
  if (!hasWalkPoint_) PickWalkPoint();
  if (hasWalkPoint_) agent->SetDestination(walkPoint);
  distanceToWalkPoint = object().transform().Position() - walkPoint;
  if (glm::length(distanceToWalkPoint) < kWalkPointReached) hasWalkPoint_ = false;
}

void Enemy::PickWalkPoint() {
  platform::Random& random = engine().random();
  const float z = random.Range(-walkPointRange, walkPointRange);
  const float x = random.Range(-walkPointRange, walkPointRange);
  const Vec3 at = object().transform().Position();
  walkPoint = Vec3(at.x + x, at.y, at.z + z);
  // A point with no floor under it (a hole, beyond the arena) is never walked to.
  if (engine().physics().Raycast(walkPoint, -object().transform().Up(), kGroundProbe, whatIsGround))
    hasWalkPoint_ = true;
}

void Enemy::ChasePlayer() { agent->SetDestination(player->object().transform().Position()); }

// --- Attack cycle ----------------------------------------------------------------------------

void Enemy::BeginAttack() {
  if (attackPhase_ != AttackPhase::Before) return;
  SetAttackPhase(AttackPhase::During);
  engine().CallLater(*this, "EndAttack", GameManager::Instance->attackTime);
}

void Enemy::EndAttack() {
  SetAttackPhase(AttackPhase::After);
  engine().CallLater(*this, "RearmAttack", GameManager::Instance->peaceTime);
}

void Enemy::RearmAttack() { SetAttackPhase(AttackPhase::Before); }

void Enemy::SetAttackPhase(AttackPhase phase) {
  attackPhase_ = phase;
  trace::Emit(engine().trace(), trace::kAttack, displayName, AttackPhaseName(phase));
}

// --- Contacts --------------------------------------------------------------------------------

void Enemy::OnTriggerBegin(platform::Collider& other) {
  if (!HitCounts(other)) return;
  trace::Emit(engine().trace(), trace::kKnockout, trace::kByRival, displayName);
  UIManager& screens = *UIManager::Instance;
  screens.SetGameState(GameState::Lose);
  player->KnockOut(*this);
  // Everyone heads for the middle; their next frame halts them, the match being over.
  for (Enemy* rival : GameManager::Instance->enemies) rival->agent->SetDestination(Vec3(0.0f));
  screens.hideLoseLeaderBoard = true;
  engine().CallLater(*GameManager::Instance, "Lose", kLoseDelay);
}

bool Enemy::HitCounts(const platform::Collider& other) const {
  // Diving protects the player; the attack phase plays no part: any touch in play knocks out.
  return !player->isDiving && !isDead && !player->isDead &&
         other.object().layer() == scene::layers::kPlayer && State() == GameState::Play;
}

void Enemy::KnockOut() {
  object().SetLayer(scene::layers::kDefault);
  isDead = true;
  animator->SetEnabled(false);
  agent->SetEnabled(false);
  engine().DestroyComponent(*frontCollider);
  ragdoll::Release(ragdoll);
  ragdoll::Loosen(*brush).SetMass(kDroppedBrushMass);
}

}  // namespace game
