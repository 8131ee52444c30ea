/*
 * When the object is created, adds the depth flag to its camera's texture mode and keeps the flags
 * already set.
 */
#include "arena/fix_mobile_depth.h"

#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace game {

void FixMobileDepth::OnCreate() {
  object().GetComponent<platform::Camera>()->depthTextureMode |= platform::Camera::Depth;
}

}  // namespace game
