#pragma once
// A rigid body: the physics engine moves its object (or, when kinematic, follows it). It owns the
// colliders on its object and on those descendants that have no nearer body of their own; while
// the body is disabled or inactive, neither it nor those colliders take part.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Body : public Component {
 public:
  struct Settings {
    /// Mass of the body [mass units]; only its ratio to forces and other masses matters.
    float mass = 1.0f;
    /// Kinematic: the body follows its transform and pushes others, physics never moves it.
    bool kinematic = false;
    /// Share of linear speed lost per second [0..1].
    float linearDamping = 0.0f;
    /// Share of spin lost per second [0..1].
    float angularDamping = 0.05f;
    /// The body never turns from physics; the game turns it through its transform.
    bool freezeRotation = false;
    /// Gravity (0, -9.81, 0) pulls the body.
    bool useGravity = true;
  };

  Body();
  explicit Body(const Settings& settings);

  const Settings& settings() const { return settings_; }

  /// Linear velocity [world units per second].
  Vec3 velocity() const { return velocity_; }
  /// Sets the velocity; the next step slows it by damping and friction as usual.
  void SetVelocity(Vec3 velocity) {
    velocity_ = velocity;
    driven_ = false;
  }
  /// Sets the velocity and holds it through the next physics step: neither damping nor friction
  /// slows a driven body in that step, so it moves exactly velocity × step unless a contact
  /// stops it. A body driven every step runs at exactly its velocity; once nobody drives it,
  /// damping and friction slow it again.
  void Drive(Vec3 velocity) {
    velocity_ = velocity;
    driven_ = true;
  }
  /// Driven since the last physics step.
  bool driven() const { return driven_; }
  /// Angular velocity [radians per second, about world axes].
  Vec3 angularVelocity() const { return angularVelocity_; }
  /// Adds a continuous force for the next step only: velocity changes by force x step / mass.
  void AddForce(Vec3 force) { pendingForce_ += force; }

  float mass() const { return settings_.mass; }
  /// Mass [mass units]; values below 0.0001 are raised to it.
  void SetMass(float mass);
  bool kinematic() const { return settings_.kinematic; }
  void SetKinematic(bool on) { settings_.kinematic = on; }
  float linearDamping() const { return settings_.linearDamping; }
  /// Share of linear speed lost per second, clamped to 0..1.
  void SetLinearDamping(float damping);
  float angularDamping() const { return settings_.angularDamping; }
  /// Share of spin lost per second, clamped to 0..1.
  void SetAngularDamping(float damping);
  bool freezeRotation() const { return settings_.freezeRotation; }
  bool useGravity() const { return settings_.useGravity; }

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  friend class PhysicsWorld;

  Settings settings_;
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 pendingForce_{0.0f};
  bool driven_ = false;
};

}  // namespace platform
