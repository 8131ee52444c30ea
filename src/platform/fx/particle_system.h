#pragma once
// CPU particles for the paint sprays and splashes. Particles live in the world: they leave from
// the object's world position, in a cone around its forward axis, then fly and fall on their
// own, so moving the emitter does not drag live particles along. Each system draws its
// directions from a private generator seeded by its object, so adding or removing effects never
// changes the game's own random choices.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/render/color.h"

namespace platform {

/// One live particle, in world space.
struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  /// Time since it was emitted [seconds].
  float age = 0.0f;
  /// Age at which it disappears [seconds].
  float lifetime = 0.0f;
  /// Diameter [world units].
  float size = 0.0f;
};

/// How a particle system emits; name only what differs from these defaults.
struct ParticleSettings {
  /// Steady emission while playing [particles per second].
  float emissionRate = 30.0f;
  /// Particles emitted all at once when the system starts playing.
  int burstCount = 0;
  /// How long each particle lives [seconds].
  float lifetime = 0.5f;
  /// Speed particles leave with [world units per second].
  float startSpeed = 2.0f;
  /// Half-angle of the cone around the object's forward axis that particles leave in [degrees].
  float spread = 25.0f;
  /// Downward pull on live particles [world units per second squared].
  float gravity = 9.81f;
  /// Diameter of a new particle [world units].
  float startSize = 0.15f;
  /// Colour the particles are drawn in.
  ColorF color{1.0f, 1.0f, 1.0f, 1.0f};
  /// Live particles at most; emission waits while the system is full.
  int maxParticles = 256;
  /// Starts playing when the object is created.
  bool playOnAwake = false;
  /// Emits for as long as it plays; otherwise it stops by itself after `duration`.
  bool loop = true;
  /// Emitting time of a system that does not loop [seconds].
  float duration = 1.0f;
};

class ParticleSystem : public Component {
 public:
  ParticleSystem() = default;
  explicit ParticleSystem(const ParticleSettings& settings) : settings(settings) {}

  /// The authored emission settings.
  ParticleSettings settings;

  /// Starts emitting; a playing system carries on unchanged.
  void Play();
  /// Stops emitting; live particles live out their lifetime.
  void Stop();
  /// Emitting.
  bool IsPlaying() const { return playing_; }
  /// Emitting, or particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  /// The live particles, oldest first.
  const std::vector<Particle>& particles() const { return particles_; }

  void OnCreate() override;
  void OnFrame() override;

 protected:
  void OnAttached() override;

 private:
  void AgeParticles(float seconds);
  void Emit(float seconds);
  void EmitOne();
  Vec3 RandomDirection();

  std::vector<Particle> particles_;
  Random random_;
  bool playing_ = false;
  // Particles of the starting burst not emitted yet.
  int pendingBurst_ = 0;
  // Emitting time since Play [seconds].
  float playedFor_ = 0.0f;
  // Fractional particle carried over between frames, so the rate holds at any frame length.
  float emitCarry_ = 0.0f;
};

}  // namespace platform
