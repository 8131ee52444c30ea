#pragma once
// A rival painter: patrols between random walk points, chases the player in sight, runs timed
// attack cycles when the player is close, and knocks the player out on contact.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/color.h"
#include "rivals/attack_phase.h"

namespace platform {
class Animator;
class Body;
class BoxCollider;
class Collider;
class NavAgent;
class PaintDecal;
class ParticleSystem;
class Renderer;
}  // namespace platform

namespace game {

class Player;

class Enemy : public platform::Component {
 public:
  Enemy();
  ~Enemy() override;

  platform::Renderer* brushRenderer = nullptr;
  platform::PaintDecal* paint = nullptr;
  platform::Animator* animator = nullptr;
  std::vector<platform::Body*> ragdoll;
  platform::Object* brush = nullptr;
  platform::NavAgent* agent = nullptr;
  Player* player = nullptr;
  platform::BoxCollider* frontCollider = nullptr;
  /// Layers that count as ground below a walk point.
  std::uint32_t whatIsGround = 0;
  /// Layers the sight and attack tests detect.
  std::uint32_t whatIsPlayer = 0;
  platform::Vec3 walkPoint{0.0f};
  platform::Vec3 distanceToWalkPoint{0.0f};
  /// Walk points are drawn within plus or minus this on x and z [world units].
  float walkPointRange = 0.0f;
  /// Radius of the sight sphere [world units].
  float sightRange = 0.0f;
  /// Radius of the attack sphere [world units].
  float attackRange = 0.0f;
  bool playerInSightRange = false;
  bool playerInAttackRange = false;
  bool isDead = false;
  /// The rival's name in the level, for the trace and the reports of a match.
  std::string displayName;
  /// The rival's display colour in the level: its brush, its paint, its bar.
  platform::Color32 displayColor{255, 255, 255, 255};
  platform::ParticleSystem* leftSplash = nullptr;
  platform::ParticleSystem* rightSplash = nullptr;

  void OnFirstEnable() override;
  void OnFrame() override;
  void OnTriggerBegin(platform::Collider& other) override;

  /// The player's front has reached this rival: it falls as a ragdoll, its front is gone and its
  /// brush comes loose as a heavy part.
  void KnockOut();

  /// The current step of the attack cycle.
  AttackPhase attackPhase() const { return attackPhase_; }
  /// An accepted walk point is being walked to.
  bool hasWalkPoint() const { return hasWalkPoint_; }

 private:
  bool PlayerWithin(float radius) const;
  void Decide();
  void TurnTowardPlayer();
  void FollowBrushVisibility();
  void RemoveWhenOffScreen();
  void HaltAfterMatch();
  void DrawGizmo();
  void Patrol();
  void PickWalkPoint();
  void ChasePlayer();
  void BeginAttack();
  void EndAttack();
  void RearmAttack();
  bool HitCounts(const platform::Collider& other) const;
  void SetAttackPhase(AttackPhase phase);

  bool hasWalkPoint_ = false;
  AttackPhase attackPhase_ = AttackPhase::Before;
};

}  // namespace game
