#pragma once
// The character the player steers: runs forward at its speed, turns toward the drag, paints
// with its front decal, and dives into its own paint to hide.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/render/color.h"

namespace platform {
class Animator;
class Body;
class BoxCollider;
class Collider;
class ColorReader;
class PaintDecal;
class ParticleSystem;
class Renderer;
class RigBuilder;
struct Template;
}  // namespace platform

namespace game {

class Enemy;

class Player : public platform::Component {
 public:
  Player();
  ~Player() override;

  /// The one player of the scene.
  static Player* Instance;

  /// Authored forward speed on the floor [units per second].
  float runningSpeed = 9.0f;
  /// Authored forward speed inside the player's own paint [units per second].
  float divingSpeed = 12.0f;
  /// Forward speed of the moment [units per second]: divingSpeed while diving, else runningSpeed
  /// from each surfacing on (and from the scene load).
  float speed = runningSpeed;
  /// Heading interpolation rate [per second].
  float rotationSpeed = 2.0f;
  platform::Object* camPoint = nullptr;
  platform::Body* rb = nullptr;
  /// The brush; its parent object is the brush holder.
  platform::Renderer* brushRenderer = nullptr;
  /// The character's visible mesh; hidden while diving.
  platform::Renderer* renderer = nullptr;
  platform::PaintDecal* frontPaint = nullptr;
  platform::PaintDecal* backPaint = nullptr;
  platform::Animator* animator = nullptr;
  platform::BoxCollider* frontCollider = nullptr;
  /// Template of the floor splash effect.
  const platform::Template* Splash = nullptr;
  platform::ParticleSystem* leftSplash = nullptr;
  platform::ParticleSystem* rightSplash = nullptr;
  platform::ParticleSystem* hideSplash = nullptr;
  /// Shown in place of the character while diving.
  platform::Renderer* hideMesh = nullptr;
  platform::RigBuilder* rigBuilder = nullptr;
  platform::ColorReader* colorReader = nullptr;
  std::vector<platform::Body*> ragdoll;
  bool isPushed = false;
  bool isDead = false;
  bool isDiving = false;
  platform::Color32 frontColor{0, 0, 0, 0};

  void OnCreate() override;
  void OnFrame() override;
  void OnFixedStep() override;
  void OnTriggerBegin(platform::Collider& other) override;

  void Steer();
  void Move();
  void SwitchPaint(bool on);
  void GetFrontColor();
  /// A rival's front has reached the player: it falls as a ragdoll and its brush comes loose.
  void KnockOut(const Enemy& by);
  /// The name of the rival that knocked the player out; empty while it stands.
  const std::string& knockedOutBy() const { return knockedOutBy_; }

  /// Normal local scale of the brush holder on every axis.
  static constexpr float kBrushHolderScale = 2.157f;

 private:
  void FollowPushBack();
  void DiveTest();
  void SurfaceTest();
  void ApplyDive();
  void ApplySurface();
  void UpdateBrushHolder();
  void TraceEverySecond();
  platform::Object* BrushHolder() const;

  std::string knockedOutBy_;
};

}  // namespace game
