#include "player/swipe.h"

#include "platform/input/input.h"

namespace game {

using platform::Vec3;

Vec3 Swipe::dragOrigin{0.0f, 0.0f, 0.0f};

namespace {
// A finger further than an eighth of the screen height from the origin drags the origin along,
// so turning back after a long drag takes effect at once.
constexpr float kPullShare = 0.125f;
// The pulled origin keeps a quarter of its offset behind the finger.
constexpr float kKeptOffset = 0.25f;
}  // namespace

Vec3 Swipe::Direction(const platform::Input& input) {
  if (!input.Held()) return Vec3(0.0f);
  const Vec3 finger = input.Position();
  if (input.WentDown()) dragOrigin = finger;
  const float pullDistance = static_cast<float>(input.ScreenHeight()) * kPullShare;
  if (glm::distance(finger, dragOrigin) > pullDistance) {
    dragOrigin.x = finger.x + (dragOrigin.x - finger.x) * kKeptOffset;
    dragOrigin.y = finger.y + (dragOrigin.y - finger.y) * kKeptOffset;
    dragOrigin.z = finger.z;
  }
  const Vec3 away = platform::NormalizedOrZero(dragOrigin - finger);
  if (away == Vec3(0.0f)) return Vec3(0.0f);
  // Screen x runs along world x and screen y along world z, whatever the camera does.
  return Vec3(-away.x, 0.0f, -away.y);
}

}  // namespace game
