/*
 * Runs a small engine scene frame by frame and checks the poses that Animator and RigBuilder give
 * to objects. The animator tests build a stick figure, switch clips on and off by name with
 * SetBool, step the engine in fixed frames and measure limb rotations against a rest pose. Clip
 * entries and animator parts are paired by index, so the order of both lists matters throughout.
 * The rig tests do the same with one arm and a target, measuring the angle left between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/rig_builder.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace {

using platform::Animator;
using platform::Engine;
using platform::Object;
using platform::Quat;
using platform::RigBuilder;
using platform::Vec3;

// Fixed step for the tests, so a loop of 120 frames covers two seconds.
constexpr float kFrame = 1.0f / 60.0f;

// Swing of a limb about its own x axis away from `rest` [degrees].
float SwingDegrees(const Object& limb, Quat rest) {
  // Taking the rest pose off on the left leaves the turn in the limb's own axes, so a limb that
  // rests tilted is measured correctly.
  const Quat offset = glm::inverse(rest) * limb.transform().localRotation;
  // The quaternion of a turn by a about x has x = sin(a/2) and w = cos(a/2). For 90 degrees both
  // are 0.707, atan2 gives 45 and doubling restores 90. The sign survives, which the phase tests
  // rely on; a turn about another axis would make the result meaningless.
  return glm::degrees(2.0f * std::atan2(offset.x, offset.w));
}

// Where a limb that hangs straight down (or a foot) points, in its parent's space.
Vec3 HangDirection(const Object& limb) { return limb.transform().localRotation * Vec3(0, -1, 0); }

using Wave = Animator::Wave;

// The figure's two clips. The stride: legs 35 degrees either way in opposite phase, feet 20
// degrees trailing their legs by an eighth of a stride, arms 28 degrees against the legs, the
// body rising 4 cm twice a stride. The dive, which overrides it: legs back, arms forward.
std::vector<Animator::Clip> FigureClips() {
  // Offset, amplitude, cycles, lag. The height is 0.02 + 0.02 × sin(2π(2 × phase − 0.25)): 0 at
  // phase 0 and 0.04 at phase 0.25. The offset equals the amplitude, so the body does not dip
  // below its rest height.
  const Wave bob{0.02f, 0.02f, 2.0f, 0.25f};
  // The clip name is also the parameter that switches it on. Entries follow the order of the
  // animator's parts: legs, feet, arms, body, left before right. In an entry the first wave turns
  // the part and the second raises it.
  const Animator::Clip run{"Run",
                           {{Wave{0, 35}, {}},
                            {Wave{0, -35}, {}},
                            {Wave{0, 20, 1, 0.125f}, {}},
                            {Wave{0, -20, 1, 0.125f}, {}},
                            {Wave{0, -28}, {}},
                            {Wave{0, 28}, {}},
                            {{}, bob}}};
  // Holds constant angles with no amplitude. The feet have empty entries to keep the arms at their
  // index, and the body has no entry at all.
  const Animator::Clip dive{"Dive",
                            {{Wave{90}, {}}, {Wave{90}, {}}, {}, {}, {Wave{-90}, {}}, {Wave{-90}, {}}}};
  // Order is priority: with both parameters on, the earlier clip shows, so the dive must come
  // before the run.
  return {dive, run};
}

// A stick figure: body on a root, legs and arms on the body, feet on the legs.
struct Figure {
  // These pointers stay null until Load has run the scene builder.
  Animator* animator = nullptr;
  Object* root = nullptr;
  Object* body = nullptr;
  Object* leftLeg = nullptr;
  Object* rightLeg = nullptr;
  Object* leftFoot = nullptr;
  Object* rightFoot = nullptr;
  Object* leftArm = nullptr;
  Object* rightArm = nullptr;
};

// Common ground for the animator tests: each calls Load first, then sets parameters and runs
// frames.
class AnimatorTest : public ::testing::Test {
 protected:
  // Builds the figure; `author` may change it before the scene finishes loading.
  void Load(const std::function<void(Figure&)>& author = {}) {
    // author is captured by copy, so the stored builder does not refer to Load's parameter after
    // Load returns.
    engine_.SetSceneBuilder([&, author](Engine& e, int) {
      Figure& f = figure_;
      f.root = &e.CreateObject("Runner");
      f.body = &e.CreateObject("Body", f.root);
      f.body->transform().localPosition = Vec3(0.0f, 1.0f, 0.0f);
      f.leftLeg = &e.CreateObject("LeftLeg", f.body);
      f.rightLeg = &e.CreateObject("RightLeg", f.body);
      f.leftFoot = &e.CreateObject("LeftFoot", f.leftLeg);
      f.rightFoot = &e.CreateObject("RightFoot", f.rightLeg);
      f.leftArm = &e.CreateObject("LeftArm", f.body);
      f.rightArm = &e.CreateObject("RightArm", f.body);
      f.animator = &f.root->AddComponent<Animator>();
      // This order must match the entries in FigureClips; swapping two parts would give them each
      // other's motion.
      f.animator->parts = {f.leftLeg, f.rightLeg, f.leftFoot, f.rightFoot,
                           f.leftArm, f.rightArm, f.body};
      f.animator->clips = FigureClips();
      // Strides per second at a speed scale of 1, so one stride lasts about 27 frames.
      f.animator->cycleRate = 2.2f;
      // Runs last, so a test can override any of the settings above before the scene has finished
      // loading.
      if (author) author(f);
    });
    engine_.LoadSceneNow(0);
  }

  void Run(float seconds) {
    // Rounds to the nearest frame count, as 0.5 s divided by kFrame may land just under 30 and
    // truncation would lose a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i)
      engine_.RunFrame(kFrame);
  }

  // Includes the body as well, in the same order as the animator's parts.
  std::vector<Object*> Limbs() const {
    return {figure_.leftLeg, figure_.rightLeg, figure_.leftFoot, figure_.rightFoot,
            figure_.leftArm, figure_.rightArm, figure_.body};
  }

  Engine engine_;
  Figure figure_;
};

// No frame is run here: a parameter reads back as soon as it is set.
TEST_F(AnimatorTest, ParametersReadFalseUntilSet) {
  Load();
  Animator& animator = *figure_.animator;
  EXPECT_FALSE(animator.GetBool("Run"));
  animator.SetBool("Run", true);
  animator.SetBool("Dive", false);
  EXPECT_TRUE(animator.GetBool("Run"));
  EXPECT_FALSE(animator.GetBool("Dive"));
  animator.SetBool("Run", false);
  EXPECT_FALSE(animator.GetBool("Run"));
  EXPECT_FALSE(animator.GetBool("run")) << "names are case-sensitive";
}

TEST_F(AnimatorTest, RunningSwingsLegsInOppositePhaseWithArmsAgainstThem) {
  Load();
  figure_.animator->SetBool("Run", true);
  const Quat rest = platform::IdentityRotation();
  // Starts above any height the body can reach, so the first frame replaces it.
  float widestLeg = 0.0f, highestBody = 0.0f, lowestBody = 10.0f;
  for (int frame = 0; frame < 120; ++frame) {
    engine_.RunFrame(kFrame);
    const float left = SwingDegrees(*figure_.leftLeg, rest);
    const float right = SwingDegrees(*figure_.rightLeg, rest);
    ASSERT_NEAR(left, -right, 1e-3f) << "frame " << frame;
    // Near straight down the angles are too small for their signs to mean much, so the arms are
    // compared only beyond one degree. A negative product means arm and leg swing to opposite
    // sides.
    if (std::abs(left) > 1.0f) {
      EXPECT_LT(left * SwingDegrees(*figure_.leftArm, rest), 0.0f) << "frame " << frame;
      EXPECT_LT(right * SwingDegrees(*figure_.rightArm, rest), 0.0f) << "frame " << frame;
    }
    widestLeg = std::max(widestLeg, std::abs(left));
    const float bodyY = figure_.body->transform().localPosition.y;
    highestBody = std::max(highestBody, bodyY);
    lowestBody = std::min(lowestBody, bodyY);
  }
  // Frames rarely land exactly on the peak. Half a frame off is about 6.6 degrees of the cycle,
  // which still reads about 34.8, inside the tolerance.
  EXPECT_NEAR(widestLeg, 35.0f, 0.5f);
  EXPECT_GE(lowestBody, 1.0f) << "the bob lifts the body, never sinks it below its rest height";
  EXPECT_GT(highestBody, 1.01f);
  EXPECT_LT(highestBody, 1.1f) << "a little bob, not a hop";
}

TEST_F(AnimatorTest, FeetTrailTheirLegs) {
  Load();
  figure_.animator->SetBool("Run", true);
  // Lets the clip fade in, so the foot's lag is measured on the full stride.
  Run(0.5f);
  // Sample the stride where the left leg is at its widest forward or back swing and see the foot
  // still on its way there.
  const Quat rest = platform::IdentityRotation();
  int trailing = 0, frames = 0;
  float previousLeg = SwingDegrees(*figure_.leftLeg, rest);
  for (int frame = 0; frame < 120; ++frame) {
    engine_.RunFrame(kFrame);
    const float leg = SwingDegrees(*figure_.leftLeg, rest);
    const float foot = SwingDegrees(*figure_.leftFoot, rest);
    // A sign change between two frames marks the crossing. With a lag of an eighth, the foot is
    // then near 20 × sin(−45°), about 14 degrees on the side the leg has just left.
    if (leg * previousLeg < 0.0f) {
      // The leg just swung through straight down; the foot has not yet.
      ++frames;
      if (foot * leg < 0.0f) ++trailing;
    }
    previousLeg = leg;
    ASSERT_NEAR(foot, -SwingDegrees(*figure_.rightFoot, rest), 1e-3f);
  }
  // Without a crossing the equality below would hold as 0 == 0 and prove nothing.
  EXPECT_GT(frames, 0);
  EXPECT_EQ(trailing, frames);
}

// No parameter is set, so the poses are compared exactly: even a tiny drift over the 60 frames
// would fail.
TEST_F(AnimatorTest, StandingStillKeepsEveryLimbAtRest) {
  Load();
  Run(1.0f);
  for (Object* limb : Limbs())
    EXPECT_EQ(limb->transform().localRotation, platform::IdentityRotation()) << limb->name();
  EXPECT_EQ(figure_.body->transform().localPosition, Vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(AnimatorTest, StoppingEasesTheLimbsBackToRest) {
  Load();
  figure_.animator->SetBool("Run", true);
  Run(1.1f);  // mid-stride: the legs are well off straight down
  const float swingBefore = std::abs(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation()));
  // After 1.1 s the stride is at 2.42 cycles, where the leg is about 17 degrees out. The check
  // makes sure there is a swing to ease back from.
  ASSERT_GT(swingBefore, 10.0f);
  figure_.animator->SetBool("Run", false);
  engine_.RunFrame(kFrame);
  EXPECT_GT(std::abs(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation())), 1.0f)
      << "the legs ease back rather than snap";
  Run(0.5f);
  for (Object* limb : Limbs()) {
    const Quat q = limb->transform().localRotation;
    // q and −q are the same rotation, so the absolute dot product is what must be 1.
    EXPECT_NEAR(std::abs(glm::dot(q, platform::IdentityRotation())), 1.0f, 1e-6f) << limb->name();
  }
  EXPECT_EQ(figure_.body->transform().localPosition, Vec3(0.0f, 1.0f, 0.0f));
}

struct DiveCase {
  const char* name;
  // Whether Run is switched on along with Dive; the expected pose is the same either way.
  bool run;
};

class AnimatorDiveTest : public AnimatorTest, public ::testing::WithParamInterface<DiveCase> {};

TEST_P(AnimatorDiveTest, DivingStretchesLegsBackAndArmsForward) {
  Load();
  figure_.animator->SetBool("Run", GetParam().run);
  figure_.animator->SetBool("Dive", true);
  Run(0.5f);
  // Checked for a whole second, so a stride still leaking through the dive would show at some
  // frame.
  for (int frame = 0; frame < 60; ++frame) {
    engine_.RunFrame(kFrame);
    for (Object* leg : {figure_.leftLeg, figure_.rightLeg}) {
      const Vec3 d = HangDirection(*leg);
      // A turn of +90 about x takes (0, −1, 0) to (0, 0, −1), and −90 takes it to (0, 0, 1), hence
      // the opposite signs for legs and arms.
      ASSERT_NEAR(d.z, -1.0f, 1e-4f) << leg->name() << " frame " << frame;
    }
    for (Object* arm : {figure_.leftArm, figure_.rightArm}) {
      const Vec3 d = HangDirection(*arm);
      ASSERT_NEAR(d.z, 1.0f, 1e-4f) << arm->name() << " frame " << frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AnimatorDive, AnimatorDiveTest,
                         ::testing::Values(DiveCase{"standing", false}, DiveCase{"running", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Run stays switched on throughout, so an animator that kept writing poses while disabled would
// move the limbs.
TEST_F(AnimatorTest, ADisabledAnimatorLeavesTheLimbsWhereTheyAre) {
  Load();
  figure_.animator->SetBool("Run", true);
  Run(0.3f);
  figure_.animator->SetEnabled(false);
  // A ragdoll takes over the left leg; the rest hang where the stride left them.
  const Quat flung = platform::EulerDegrees(70.0f, 20.0f, 0.0f);
  figure_.leftLeg->transform().localRotation = flung;
  std::vector<Quat> held;
  // Taken after the leg is flung, so the held poses include it.
  for (Object* limb : Limbs()) held.push_back(limb->transform().localRotation);
  const Vec3 bodyAt = figure_.body->transform().localPosition;
  Run(1.0f);
  const std::vector<Object*> limbs = Limbs();
  for (std::size_t i = 0; i < limbs.size(); ++i)
    EXPECT_EQ(limbs[i]->transform().localRotation, held[i]) << limbs[i]->name();
  EXPECT_EQ(figure_.body->transform().localPosition, bodyAt);
  EXPECT_EQ(figure_.leftLeg->transform().localRotation, flung);
}

TEST_F(AnimatorTest, RestPoseIsTheOneTheLimbsHaveWhenTheAnimatorFirstComesOn) {
  // Switched off before loading finishes, so the rest pose cannot be taken from the limbs as first
  // built.
  Load([](Figure& f) { f.animator->SetEnabled(false); });
  // Built, then arranged before the animator is switched on: arms held out to the sides.
  const Quat leftOut = platform::EulerDegrees(0.0f, 0.0f, -15.0f);
  const Quat rightOut = platform::EulerDegrees(0.0f, 0.0f, 15.0f);
  figure_.leftArm->transform().localRotation = leftOut;
  figure_.rightArm->transform().localRotation = rightOut;
  Run(0.2f);
  figure_.animator->SetEnabled(true);
  Run(0.5f);
  // With no clip on, the arms must keep the tilt exactly. Had the rest pose been taken at load,
  // they would have dropped back to straight.
  EXPECT_EQ(figure_.leftArm->transform().localRotation, leftOut);
  EXPECT_EQ(figure_.rightArm->transform().localRotation, rightOut);

  // Running swings the arms about their own x axis, keeping the outward tilt.
  figure_.animator->SetBool("Run", true);
  Run(0.6f);
  const Quat offset = glm::inverse(leftOut) * figure_.leftArm->transform().localRotation;
  // x is the sine of half the angle, so 0.02 means a swing of more than about 2.3 degrees.
  EXPECT_GT(std::abs(offset.x), 0.02f);
  EXPECT_NEAR(offset.y, 0.0f, 1e-5f);
  EXPECT_NEAR(offset.z, 0.0f, 1e-5f);
}

struct StrideCase {
  float speedScale;
  // Counts whole strides only: scales 0.5, 1 and 2 complete 2.2, 4.4 and 8.8 cycles, which gives
  // 2, 4 and 8.
  int strides;  // full stride cycles completed in 2 s at 2.2 cycles per second times the scale
};

class AnimatorStrideTest : public AnimatorTest, public ::testing::WithParamInterface<StrideCase> {};

TEST_P(AnimatorStrideTest, SpeedScaleSetsHowManyStridesFitInTwoSeconds) {
  Load([](Figure& f) { f.animator->speedScale = GetParam().speedScale; });
  figure_.animator->SetBool("Run", true);
  int strides = 0;
  float previous = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    engine_.RunFrame(kFrame);
    const float left = SwingDegrees(*figure_.leftLeg, platform::IdentityRotation());
    // The leg starts at zero and swings to the positive side, so each upward crossing ends one
    // full stride. The start itself is not counted, because previous begins at 0 and not below it.
    if (previous < 0.0f && left >= 0.0f) ++strides;
    previous = left;
  }
  EXPECT_EQ(strides, GetParam().strides);
}

INSTANTIATE_TEST_SUITE_P(AnimatorStrides, AnimatorStrideTest,
                         ::testing::Values(StrideCase{0.5f, 2}, StrideCase{1.0f, 4},
                                           StrideCase{2.0f, 8}));

TEST_F(AnimatorTest, MissingLimbsAreSkipped) {
  Load([](Figure& f) {
    // Parts are set to null and not erased, as erasing one would shift the later parts onto the
    // wrong clip entries.
    f.animator->parts[2] = nullptr;  // the left foot
    f.animator->parts[5] = nullptr;  // the right arm
    f.animator->parts[6] = nullptr;  // the body
  });
  figure_.animator->SetBool("Run", true);
  Run(0.6f);
  EXPECT_EQ(figure_.leftFoot->transform().localRotation, platform::IdentityRotation());
  EXPECT_EQ(figure_.rightArm->transform().localRotation, platform::IdentityRotation());
  EXPECT_EQ(figure_.body->transform().localPosition, Vec3(0.0f, 1.0f, 0.0f));
  // A limb that is still there must keep swinging, which shows that the nulls do not stop the
  // whole animator.
  EXPECT_GT(std::abs(SwingDegrees(*figure_.rightLeg, platform::IdentityRotation())), 1.0f);
}

struct WaveCase {
  const char* name;
  Wave wave;
};

class AnimatorWaveTest : public AnimatorTest, public ::testing::WithParamInterface<WaveCase> {};

// Once a clip has faded in, its part turns by offset + amplitude × sin(2π (cycles × phase − lag))
// at every moment of the cycle.
TEST_P(AnimatorWaveTest, ASwingFollowsItsWaveOverTheCycle) {
  const Wave wave = GetParam().wave;
  Load([&](Figure& f) {
    f.animator->parts = {f.leftLeg};
    f.animator->clips = {{"Wave", {{wave, {}}}}};
    // One cycle per second, so a cycle is 60 frames and the loop below covers exactly one.
    f.animator->cycleRate = 1.0f;
  });
  figure_.animator->SetBool("Wave", true);
  Run(0.5f);  // long past the fade-in
  // Run(0.5f) was 30 frames at one cycle per second, so the cycle stands at one half. The phase
  // counts from when the clip came on, through the fade as well.
  float phase = 30.0f / 60.0f;
  for (int frame = 0; frame < 60; ++frame) {
    engine_.RunFrame(kFrame);
    phase += 1.0f / 60.0f;
    // For the lagging case at phase 1 this gives 5 + 15 × sin(2π × 1.7), about −9.3 degrees. The
    // phase may run past 1 because the sine repeats.
    const float expected = wave.offset + wave.amplitude * std::sin(2.0f * 3.14159265f * (wave.cycles * phase - wave.lag));
    ASSERT_NEAR(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation()), expected, 0.05f) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Waves, AnimatorWaveTest,
                         ::testing::Values(WaveCase{"Held", Wave{40}}, WaveCase{"Swinging", Wave{0, 30}},
                                           WaveCase{"AroundAnOffset", Wave{-20, 10}},
                                           WaveCase{"TwiceACycleLagging", Wave{5, 15, 2, 0.3f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, OfTwoClipsSwitchedOnTheFirstShowsAndTheOtherFadesOut) {
  Load([](Figure& f) {
    f.animator->parts = {f.leftLeg};
    // Low is listed first, so it wins over High even though High was switched on earlier.
    f.animator->clips = {{"Low", {{Wave{-50}, {}}}}, {"High", {{Wave{50}, {}}}}};
  });
  Animator& a = *figure_.animator;
  a.SetBool("High", true);
  Run(0.5f);
  EXPECT_NEAR(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation()), 50.0f, 1e-3f);
  a.SetBool("Low", true);
  engine_.RunFrame(kFrame);
  // One frame after the switch the leg must be strictly between the two poses, at least a degree
  // from either.
  const float between = SwingDegrees(*figure_.leftLeg, platform::IdentityRotation());
  EXPECT_LT(between, 50.0f - 1.0f) << "the change is eased";
  EXPECT_GT(between, -50.0f + 1.0f);
  Run(0.5f);
  EXPECT_NEAR(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation()), -50.0f, 1e-3f);
  // High was left on all along, so it takes over again once Low goes off.
  a.SetBool("Low", false);
  Run(0.5f);
  EXPECT_NEAR(SwingDegrees(*figure_.leftLeg, platform::IdentityRotation()), 50.0f, 1e-3f);
}

// --- Rig -----------------------------------------------------------------------------------

class RigBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.SetSceneBuilder([&](Engine& e, int) {
      Object& character = e.CreateObject("Character");
      arm_ = &e.CreateObject("BrushArm", &character);
      arm_->transform().localPosition = Vec3(0.3f, 1.2f, 0.0f);
      target_ = &e.CreateObject("AimPoint");
      // Level with the arm and straight along x from it, which puts it at a right angle to the
      // arm's forward axis.
      target_->transform().localPosition = Vec3(3.0f, 1.2f, 0.0f);
      rig_ = &character.AddComponent<RigBuilder>();
      rig_->arm = arm_;
      rig_->target = target_;
    });
    engine_.LoadSceneNow(0);
  }

  // Angle between the arm's forward axis and the way to the target [degrees].
  float AimError() const {
    const Vec3 to = glm::normalize(target_->transform().Position() - arm_->transform().Position());
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    const float c = std::clamp(glm::dot(arm_->transform().Forward(), to), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
  }

  Engine engine_;
  RigBuilder* rig_ = nullptr;
  Object* arm_ = nullptr;
  Object* target_ = nullptr;
};

TEST_F(RigBuilderTest, AnEnabledRigTurnsTheArmOntoItsTarget) {
  // Confirms the starting angle, so the shrinking error below is known to come from the rig.
  ASSERT_NEAR(AimError(), 90.0f, 1e-3f);
  engine_.RunFrame(kFrame);
  const float afterOneFrame = AimError();
  EXPECT_LT(afterOneFrame, 90.0f);
  EXPECT_GT(afterOneFrame, 1.0f) << "the arm turns a little each frame, not all at once";
  for (int i = 0; i < 60; ++i) engine_.RunFrame(kFrame);
  // A bound and not zero, since the arm closes in on the target over many frames.
  EXPECT_LT(AimError(), 0.5f);
}

TEST_F(RigBuilderTest, ADisabledRigLeavesTheArmAlone) {
  rig_->SetEnabled(false);
  const Quat before = arm_->transform().localRotation;
  for (int i = 0; i < 60; ++i) engine_.RunFrame(kFrame);
  EXPECT_FALSE(rig_->enabled());
  // Compared exactly after a second of frames: a disabled rig must not write to the arm at all.
  EXPECT_EQ(arm_->transform().localRotation, before);

  // Switching the rig back on must let it pick up the same arm and target without being set up
  // again.
  rig_->SetEnabled(true);
  for (int i = 0; i < 60; ++i) engine_.RunFrame(kFrame);
  EXPECT_LT(AimError(), 0.5f);
}

}  // namespace
