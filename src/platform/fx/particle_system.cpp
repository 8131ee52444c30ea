#include "platform/fx/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/portable_math.h"

namespace platform {

namespace {
// Keeps a system's stream apart from the engine's generator, which is seeded with small numbers
// like the object serials.
constexpr std::uint64_t kSeedSalt = 0x9a7d1c3be44f0215ULL;
}  // namespace

void ParticleSystem::OnAttached() { random_.Seed(object().serial() ^ kSeedSalt); }

void ParticleSystem::OnCreate() {
  if (settings.playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (playing_) return;
  playing_ = true;
  playedFor_ = 0.0f;
  emitCarry_ = 0.0f;
  pendingBurst_ = std::max(0, settings.burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::OnFrame() {
  const float seconds = engine().frameDelta();
  AgeParticles(seconds);
  if (playing_) Emit(seconds);
}

void ParticleSystem::AgeParticles(float seconds) {
  const Vec3 fall(0.0f, -settings.gravity * seconds, 0.0f);
  for (Particle& p : particles_) {
    p.age += seconds;
    p.velocity += fall;
    p.position += p.velocity * seconds;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Emit(float seconds) {
  for (; pendingBurst_ > 0; --pendingBurst_) EmitOne();
  const float emitting =
      settings.loop ? seconds : std::clamp(settings.duration - playedFor_, 0.0f, seconds);
  emitCarry_ += std::max(0.0f, settings.emissionRate) * emitting;
  const float whole = std::floor(emitCarry_);
  emitCarry_ -= whole;
  for (int i = 0; i < static_cast<int>(whole); ++i) EmitOne();
  playedFor_ += seconds;
  if (!settings.loop && playedFor_ >= settings.duration) playing_ = false;
}

void ParticleSystem::EmitOne() {
  // A full system drops the particle rather than queueing it: a spray does not catch up later.
  if (static_cast<int>(particles_.size()) >= settings.maxParticles) return;
  const Transform& t = object().transform();
  Particle p;
  p.position = t.Position();
  p.velocity = t.Rotation() * RandomDirection() * settings.startSpeed;
  p.lifetime = settings.lifetime;
  p.size = settings.startSize;
  particles_.push_back(p);
}

Vec3 ParticleSystem::RandomDirection() {
  // Uniform over the cap of the unit sphere within `spread` of the forward axis (+z).
  const float cosSpread = Cos(glm::radians(std::clamp(settings.spread, 0.0f, 180.0f)));
  const float cosTheta = random_.Range(cosSpread, 1.0f);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random_.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
  return Vec3(sinTheta * Cos(phi), sinTheta * Sin(phi), cosTheta);
}

}  // namespace platform
