// The camera above and behind the camera point: in place from the first frame, easing after
// the point when it moves, always looking at it.
#include <cmath>

#include "arena/camera_follow.h"
#include "match/object_names.h"
#include "support/player_fixture.h"

namespace {

using platform::Vec3;
using testing_support::PlayerTest;

class CameraFollowTest : public PlayerTest {
 protected:
  // Looked up afresh by name on each call; the scene has to be started first, since the found
  // object is used without a check.
  game::CameraFollow& Follow() {
    return *host().engine().Find(game::names::kCamera)->GetComponent<game::CameraFollow>();
  }
  Vec3 CameraAt() { return host().engine().Find(game::names::kCamera)->transform().Position(); }
  void ExpectLooksAtTarget() {
    const platform::Transform& t = host().engine().Find(game::names::kCamera)->transform();
    const Vec3 toTarget = glm::normalize(Follow().target->transform().Position() - t.Position());
    // The dot product of two unit vectors is the cosine of the angle between them, so this allows
    // about a quarter of a degree.
    EXPECT_GT(glm::dot(t.Forward(), toTarget), 0.99999f);
  }
};

TEST_F(CameraFollowTest, StandsAtItsOffsetFromTheStartLookingAtThePoint) {
  StartHeld();
  Frames(1);
  const Vec3 expected = Follow().target->transform().Position() + Follow().offset;
  EXPECT_LT(glm::length(CameraAt() - expected), 1e-4f);
  ExpectLooksAtTarget();
}

struct EaseCase {
  float rate;  // [per second]
  int fps;
  // The smaller of rate / fps and 1, except that a rate of 0 closes the whole gap at once.
  float share;  // of the gap closed in one frame
};

class CameraEaseTest : public CameraFollowTest, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(CameraEaseTest, ClosesTheRateTimesTheFrameTimeOfTheGapEachFrameAtMostAllOfIt) {
  const EaseCase c = GetParam();
  StartHeld(c.fps);
  Frames(1);
  // Set once the camera stands in place, so only the next frame eases at this rate; `from` has to
  // be read before the point moves.
  Follow().followRate = c.rate;
  const Vec3 from = CameraAt();
  Follow().target->transform().SetPosition(Follow().target->transform().Position() + Vec3(6.0f, 0.0f, 0.0f));
  Frames(1);
  // At rate 8 and 60 fps the share is 8 / 60, so a gap of 6 moves the camera 0.8 along x.
  EXPECT_NEAR(CameraAt().x - from.x, 6.0f * c.share, 1e-4f);
  ExpectLooksAtTarget();
}

INSTANTIATE_TEST_SUITE_P(Rates, CameraEaseTest,
                         ::testing::Values(EaseCase{8.0f, 60, 8.0f / 60.0f}, EaseCase{8.0f, 30, 8.0f / 30.0f},
                                           EaseCase{0.0f, 60, 1.0f}, EaseCase{100.0f, 30, 1.0f}));

}  // namespace
