/*
 * Runs particle emitters inside real engines, frame by frame, and judges them by their list of
 * live particles. A test fills in a ParticleSettings, has Load build a scene with the emitter
 * under a holder object, starts it with Play and lets time pass with Run. The reference Load
 * returns belongs to that scene, so it is of no use after the next load on the same engine. Tests
 * that count births use LongLived, so that no death hides one. Tests that compare two emitters
 * either put both in one scene or give each its own engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"

namespace {

using platform::Engine;
using platform::Object;
using platform::Particle;
using platform::ParticleSettings;
using platform::ParticleSystem;
using platform::Quat;
using platform::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// Compares with exact equality, field by field and in order, since it is used where nothing at all
// may differ: a frozen system and two identical runs.
bool SameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].position != b[i].position || a[i].velocity != b[i].velocity || a[i].age != b[i].age ||
        a[i].lifetime != b[i].lifetime || a[i].size != b[i].size)
      return false;
  }
  return true;
}

// Settings whose particles outlive every test, so counts show what was emitted.
ParticleSettings LongLived() {
  ParticleSettings s;
  s.lifetime = 100.0f;
  return s;
}

// Holds one engine for the common case. The overloads that take an engine serve tests that run two
// side by side.
class ParticleSystemTest : public ::testing::Test {
 protected:
  // Loads a scene with one emitter "Spray" under a holder "Rig", placed as given.
  ParticleSystem& Load(const ParticleSettings& settings, Vec3 position = Vec3(0.0f),
                       Quat rotation = platform::IdentityRotation()) {
    return Load(engine_, settings, position, rotation);
  }

  ParticleSystem& Load(Engine& engine, const ParticleSettings& settings, Vec3 position = Vec3(0.0f),
                       Quat rotation = platform::IdentityRotation()) {
    ParticleSystem* system = nullptr;
    // The builder reads this call's locals by reference, so it is good only for the LoadSceneNow
    // below. Another load on the same engine has to come through Load again or set a builder of
    // its own.
    engine.SetSceneBuilder([&](Engine& e, int) {
      Object& rig = e.CreateObject("Rig");
      // The placement goes on the holder and not on the emitter, so the tests also check that the
      // emitter takes its world placement through its parent.
      rig.transform().localPosition = position;
      rig.transform().localRotation = rotation;
      Object& spray = e.CreateObject("Spray", &rig);
      system = &spray.AddComponent<ParticleSystem>(settings);
    });
    engine.LoadSceneNow(0);
    return *system;
  }

  void Run(float seconds, float frame = kFrame) { Run(engine_, seconds, frame); }

  // Rounds to whole frames, since a quotient such as 0.25 / (1/60) may land just under 15 and
  // truncation would lose a frame. It is static so that a lambda which does not capture the
  // fixture can call it.
  static void Run(Engine& engine, float seconds, float frame = kFrame) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / frame)); i < n; ++i)
      engine.RunFrame(frame);
  }

  Engine engine_;
};

struct RateCase {
  float rate;
  float frame;
};

class ParticleRateTest : public ParticleSystemTest,
                         public ::testing::WithParamInterface<RateCase> {};

TEST_P(ParticleRateTest, EmitsItsRateEverySecondAtAnyFrameLength) {
  ParticleSettings settings = LongLived();
  settings.emissionRate = GetParam().rate;
  // Far above the 400 particles the fastest case reaches in two seconds, so the cap cannot hide a
  // wrong rate.
  settings.maxParticles = 10000;
  ParticleSystem& spray = Load(settings);
  spray.Play();
  Run(1.0f, GetParam().frame);
  // The part of a particle left over in a frame has to carry on to the next. At 7 a second and
  // 0.25 s a frame, each frame is worth 1.75 particles; dropping the fraction would give 4 after a
  // second, not 7.
  EXPECT_NEAR(static_cast<float>(spray.particles().size()), GetParam().rate, 1.0f);
  Run(1.0f, GetParam().frame);
  // The tolerance stays at one particle after two seconds, so a small error in each second would
  // show up here.
  EXPECT_NEAR(static_cast<float>(spray.particles().size()), 2.0f * GetParam().rate, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(ParticleRates, ParticleRateTest,
                         ::testing::Values(RateCase{30.0f, 1.0f / 60.0f},
                                           RateCase{30.0f, 1.0f / 30.0f},
                                           RateCase{12.5f, 1.0f / 60.0f}, RateCase{200.0f, 0.025f},
                                           RateCase{7.0f, 0.25f}));

TEST_F(ParticleSystemTest, DoesNothingUntilPlayedUnlessItPlaysOnAwake) {
  ParticleSystem& idle = Load(ParticleSettings{});
  Run(0.5f);
  EXPECT_FALSE(idle.IsPlaying());
  EXPECT_FALSE(idle.IsAlive());
  EXPECT_TRUE(idle.particles().empty());

  ParticleSettings awake;
  awake.playOnAwake = true;
  ParticleSystem& eager = Load(awake);
  // True straight after the load, before any frame has run.
  EXPECT_TRUE(eager.IsPlaying());
  Run(0.5f);
  EXPECT_FALSE(eager.particles().empty());
}

TEST_F(ParticleSystemTest, StopLetsLiveParticlesFinishTheirLifetime) {
  ParticleSettings settings;
  settings.lifetime = 0.5f;
  ParticleSystem& spray = Load(settings);
  spray.Play();
  Run(1.0f);
  ASSERT_FALSE(spray.particles().empty());
  spray.Stop();
  EXPECT_FALSE(spray.IsPlaying());
  EXPECT_TRUE(spray.IsAlive());

  // The last particle was born in the frame before Stop: it lives for 0.5 s more.
  std::size_t previous = spray.particles().size();
  // 28 frames are 0.467 s, just short of the 0.5 s lifetime, so the youngest particle must still
  // be there after them. The count may stay level from one frame to the next but never rise.
  for (int frame = 0; frame < 28; ++frame) {
    engine_.RunFrame(kFrame);
    ASSERT_LE(spray.particles().size(), previous) << "no particle is born after Stop";
    previous = spray.particles().size();
  }
  EXPECT_TRUE(spray.IsAlive());
  EXPECT_FALSE(spray.particles().empty());
  // This brings the total since Stop to 31 frames, or 0.517 s, which is past the end of the last
  // particle.
  Run(3.0f * kFrame);
  EXPECT_FALSE(spray.IsAlive());
  EXPECT_TRUE(spray.particles().empty());
}

// The name becomes the ending of the test's name, so googletest needs it unique and made of
// letters, digits and underscores.
struct ReplayCase {
  const char* name;
  float rate;
  int burst;
};

class ParticleReplayTest : public ParticleSystemTest,
                           public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(ParticleReplayTest, PlayingAPlayingSystemChangesNothing) {
  ParticleSettings settings = LongLived();
  settings.emissionRate = GetParam().rate;
  settings.burstCount = GetParam().burst;
  ParticleSystem* once = nullptr;
  ParticleSystem* again = nullptr;
  engine_.SetSceneBuilder([&](Engine& e, int) {
    once = &e.CreateObject("Once").AddComponent<ParticleSystem>(settings);
    again = &e.CreateObject("Again").AddComponent<ParticleSystem>(settings);
  });
  engine_.LoadSceneNow(0);
  once->Play();
  for (int frame = 0; frame < 60; ++frame) {
    // Play before every frame must have no effect on a system that is already playing. If it fired
    // the burst anew there would be 600 particles instead of 10. If it reset the emission clock, a
    // rate of 30 would never get past the half particle that one frame is worth.
    again->Play();
    engine_.RunFrame(kFrame);
  }
  ASSERT_EQ(once->particles().size(), again->particles().size());
  EXPECT_GT(once->particles().size(), 0u);
  for (std::size_t i = 0; i < once->particles().size(); ++i)
    EXPECT_EQ(once->particles()[i].age, again->particles()[i].age) << "particle " << i;
}

INSTANTIATE_TEST_SUITE_P(ParticleReplays, ParticleReplayTest,
                         ::testing::Values(ReplayCase{"steady", 30.0f, 0},
                                           ReplayCase{"burst", 0.0f, 10},
                                           ReplayCase{"burstThenSteady", 20.0f, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleSystemTest, StoppingBeforeTheNextFrameCancelsTheBurst) {
  ParticleSettings settings;
  settings.burstCount = 10;
  settings.emissionRate = 0.0f;
  ParticleSystem& spray = Load(settings);
  // The burst goes off in the frame after Play and not inside Play, so a Stop in between leaves
  // nothing to emit.
  spray.Play();
  spray.Stop();
  Run(0.2f);
  EXPECT_TRUE(spray.particles().empty());
  EXPECT_FALSE(spray.IsAlive());
}

TEST_F(ParticleSystemTest, AOneShotSystemEmitsForItsDurationThenStops) {
  ParticleSettings settings = LongLived();
  settings.loop = false;
  settings.duration = 0.5f;
  ParticleSystem& spray = Load(settings);
  spray.Play();
  // 28 frames, two short of the duration. The next four take it to 32 frames, two beyond it, so
  // the end is pinned down without depending on the exact frame.
  Run(0.5f - 2.0f * kFrame);
  EXPECT_TRUE(spray.IsPlaying());
  Run(4.0f * kFrame);
  EXPECT_FALSE(spray.IsPlaying());
  EXPECT_TRUE(spray.IsAlive());
  const std::size_t emitted = spray.particles().size();
  // Half a second at the default rate gives about 15 particles.
  EXPECT_NEAR(static_cast<float>(emitted), 15.0f, 1.0f);
  Run(1.0f);
  // A full second later the count is unchanged: emission has ended, and the particles live for 100
  // s.
  EXPECT_EQ(spray.particles().size(), emitted);

  // A finished one-shot plays again from the start.
  spray.Play();
  // One frame more than the duration, so the second run completes and adds about as many as the
  // first.
  Run(0.5f + kFrame);
  EXPECT_NEAR(static_cast<float>(spray.particles().size()), 2.0f * emitted, 1.0f);
}

TEST_F(ParticleSystemTest, NeverHoldsMoreThanItsMaximum) {
  ParticleSettings settings = LongLived();
  settings.emissionRate = 1000.0f;
  settings.maxParticles = 50;
  ParticleSystem& spray = Load(settings);
  spray.Play();
  Run(1.0f);
  // A thousand are due in this second and none dies to make room, so the count sits exactly at the
  // cap.
  EXPECT_EQ(spray.particles().size(), 50u);
}

// The emitter has to freeze in the same way whether its own object or its parent is switched off.
struct FreezeCase {
  const char* name;
  const char* deactivated;  // the object switched off
};

class ParticleFreezeTest : public ParticleSystemTest,
                           public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(ParticleFreezeTest, AnInactiveSystemHoldsItsParticlesUntilReactivated) {
  ParticleSystem& spray = Load(ParticleSettings{});
  spray.Play();
  Run(0.25f);
  // A copy and not a reference, because the live list goes on changing after reactivation.
  const std::vector<Particle> frozen = spray.particles();
  ASSERT_FALSE(frozen.empty());
  Object& off = *engine_.Find(GetParam().deactivated);
  off.SetActive(false);
  Run(1.0f);
  EXPECT_TRUE(SameParticles(spray.particles(), frozen));
  // Being inactive is not being stopped: the system still counts as playing, so it goes on by
  // itself once its object is active again.
  EXPECT_TRUE(spray.IsPlaying());

  off.SetActive(true);
  engine_.RunFrame(kFrame);
  // The first frame back may also give birth to a new particle, so the count can be higher than
  // before. The front of the list is the oldest particle, and it ages by one frame, not by the
  // second spent inactive.
  ASSERT_GE(spray.particles().size(), frozen.size());
  EXPECT_FLOAT_EQ(spray.particles().front().age, frozen.front().age + kFrame)
      << "the oldest particle picks up its life where it stopped";
  Run(0.5f);
  EXPECT_FALSE(SameParticles(spray.particles(), frozen));
}

INSTANTIATE_TEST_SUITE_P(ParticleDeactivations, ParticleFreezeTest,
                         ::testing::Values(FreezeCase{"ownObject", "Spray"},
                                           FreezeCase{"parentObject", "Rig"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleSystemTest, ParticlesLeaveFromTheWorldPlacementAndStayInTheWorld) {
  ParticleSettings settings = LongLived();
  // Without gravity the velocity never changes, which lets the loop below work each birthplace out
  // backwards as position minus velocity times age.
  settings.gravity = 0.0f;
  settings.emissionRate = 120.0f;
  // The holder faces +x: the spray's forward axis in the world.
  const Vec3 origin(2.0f, 1.0f, -3.0f);
  ParticleSystem& spray = Load(settings, origin, platform::EulerDegrees(0.0f, 90.0f, 0.0f));
  spray.Play();
  Run(0.5f);
  ASSERT_GT(spray.particles().size(), 50u);
  const float cosSpread = std::cos(glm::radians(settings.spread));
  float widest = 0.0f;
  for (const Particle& p : spray.particles()) {
    EXPECT_NEAR(glm::length(p.velocity), settings.startSpeed, 1e-4f);
    const float cosOff = glm::dot(p.velocity / settings.startSpeed, Vec3(1.0f, 0.0f, 0.0f));
    // A larger cosine means a smaller angle, so at least cosSpread means inside the cone.
    EXPECT_GE(cosOff, cosSpread - 1e-5f);
    // Rounding can push the cosine a little above 1, where acos would give NaN, hence the min.
    widest = std::max(widest, glm::degrees(std::acos(std::min(cosOff, 1.0f))));
    const Vec3 born = p.position - p.velocity * p.age;
    EXPECT_NEAR(glm::distance(born, origin), 0.0f, 1e-3f);
    EXPECT_EQ(p.size, settings.startSize);
  }
  EXPECT_GT(widest, 15.0f) << "the particles fan out over the cone";

  // Moving the emitter afterwards does not drag the live particles along.
  const Vec3 before = spray.particles().front().position;
  const Vec3 velocity = spray.particles().front().velocity;
  // Only the holder moves. The oldest particle must travel by its own velocity for one frame, with
  // no trace of the 5 units.
  engine_.Find("Rig")->transform().localPosition += Vec3(0.0f, 0.0f, 5.0f);
  engine_.RunFrame(kFrame);
  EXPECT_NEAR(glm::distance(spray.particles().front().position, before + velocity * kFrame), 0.0f,
              1e-4f);
}

TEST_F(ParticleSystemTest, ParticlesFallUnderGravity) {
  ParticleSettings settings = LongLived();
  settings.emissionRate = 0.0f;
  settings.burstCount = 1;
  settings.spread = 0.0f;
  // Thrown straight up at 2 units per second.
  ParticleSystem& spray = Load(settings, Vec3(0.0f), platform::EulerDegrees(-90.0f, 0.0f, 0.0f));
  spray.Play();
  // This frame brings the particle to life but does not move or slow it yet: it still has its full
  // speed of 2, so the 0.3 s below are counted from its birth.
  engine_.RunFrame(kFrame);
  ASSERT_EQ(spray.particles().size(), 1u);
  const Particle start = spray.particles().front();
  ASSERT_NEAR(start.velocity.y, 2.0f, 1e-5f);
  Run(0.3f);
  const Particle& p = spray.particles().front();
  EXPECT_NEAR(p.velocity.y, 2.0f - 9.81f * 0.3f, 1e-3f);
  // The curve gives 0.6 - 0.441 = 0.159. Stepping once a frame can stray from it by about half of
  // 9.81 * 0.3 / 60, or 0.025, which is why the tolerance is wider than the one for velocity.
  EXPECT_NEAR(p.position.y, 2.0f * 0.3f - 0.5f * 9.81f * 0.3f * 0.3f, 0.03f);
}

TEST_F(ParticleSystemTest, IdenticalRunsGiveIdenticalParticles) {
  ParticleSettings settings;
  settings.burstCount = 8;
  // Two engines created alike, so the particles must match to the last bit, the directions within
  // the cone included.
  Engine first, second;
  ParticleSystem& a = Load(first, settings, Vec3(1.0f, 0.5f, 2.0f));
  ParticleSystem& b = Load(second, settings, Vec3(1.0f, 0.5f, 2.0f));
  a.Play();
  b.Play();
  Run(first, 1.3f);
  Run(second, 1.3f);
  ASSERT_FALSE(a.particles().empty());
  EXPECT_TRUE(SameParticles(a.particles(), b.particles()));
}

TEST_F(ParticleSystemTest, TwoSpraysOnDifferentObjectsFanOutDifferently) {
  ParticleSettings settings;
  settings.gravity = 0.0f;
  ParticleSystem* left = nullptr;
  ParticleSystem* right = nullptr;
  engine_.SetSceneBuilder([&](Engine& e, int) {
    left = &e.CreateObject("LeftSplash").AddComponent<ParticleSystem>(settings);
    right = &e.CreateObject("RightSplash").AddComponent<ParticleSystem>(settings);
  });
  engine_.LoadSceneNow(0);
  left->Play();
  right->Play();
  Run(0.3f);
  ASSERT_EQ(left->particles().size(), right->particles().size());
  ASSERT_FALSE(left->particles().empty());
  // The two systems start together with the same settings and hold equally many particles, so the
  // direction is what tells them apart.
  EXPECT_NE(left->particles().front().velocity, right->particles().front().velocity);
}

TEST_F(ParticleSystemTest, SpraysLeaveTheGamesRandomSequenceAlone) {
  // Returns the next four draws of the engine's own generator after one second of play. The same
  // four with and without a spray mean that the emitter took none from it; otherwise adding an
  // effect would change the random events of the game.
  auto drawsAfterOneSecond = [](bool withSpray) {
    Engine engine(7);
    engine.SetSceneBuilder([withSpray](Engine& e, int) {
      if (!withSpray) return;
      ParticleSettings settings;
      settings.playOnAwake = true;
      settings.burstCount = 20;
      e.CreateObject("Spray").AddComponent<ParticleSystem>(settings);
    });
    engine.LoadSceneNow(0);
    Run(engine, 1.0f);
    std::vector<std::uint64_t> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(engine.random().Next());
    return draws;
  };
  EXPECT_EQ(drawsAfterOneSecond(true), drawsAfterOneSecond(false));
}

TEST_F(ParticleSystemTest, ACopiedSplashTemplatePlaysAtOnce) {
  // Gives the engine a loaded scene for the copy to go into.
  Load(ParticleSettings{});
  ParticleSettings burst;
  burst.playOnAwake = true;
  burst.loop = false;
  // With no duration and no rate, the burst is the single source of particles.
  burst.duration = 0.0f;
  burst.emissionRate = 0.0f;
  burst.burstCount = 12;
  burst.lifetime = 0.3f;
  const platform::Template splash{"Splash", [burst](Engine& e) -> Object& {
                                    Object& o = e.CreateObject("Splash");
                                    o.AddComponent<ParticleSystem>(burst);
                                    return o;
                                  }};
  const Vec3 at(4.0f, 0.0f, -2.0f);
  Object& copy = engine_.Instantiate(splash, at, platform::IdentityRotation());
  ParticleSystem& system = *copy.GetComponent<ParticleSystem>();
  // Holds before any frame has run, since Instantiate performs the creation step itself.
  EXPECT_TRUE(system.IsPlaying());

  engine_.RunFrame(kFrame);
  // All twelve come in the first frame and still sit on the spawn point, because a particle does
  // not move in the frame of its birth.
  ASSERT_EQ(system.particles().size(), 12u);
  for (const Particle& p : system.particles())
    EXPECT_NEAR(glm::distance(p.position, at), 0.0f, 1e-5f);
  EXPECT_FALSE(system.IsPlaying()) << "a burst is over once it has gone off";
  EXPECT_TRUE(system.IsAlive());
  // The lifetime of 0.3 s is 18 frames, and the extra one takes the burst past its end.
  Run(0.3f + kFrame);
  EXPECT_FALSE(system.IsAlive());
}

}  // namespace
