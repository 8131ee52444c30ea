#pragma once
// A perspective camera looking along its object's forward axis (+z). Its aspect is the scene's
// own, whatever a window shows of it; the core uses the frustum for visibility and the
// projections for pointing.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/frustum.h"
#include "platform/render/ray.h"

namespace platform {

class Camera : public Component {
 public:
  /// Flags of depthTextureMode: the extra textures the camera renders for materials.
  enum DepthTextureMode : std::uint32_t { Depth = 1u, Normals = 2u, MotionVectors = 4u };

  /// Vertical field of view [degrees].
  float fieldOfView = 60.0f;
  /// Width over height; a portrait phone by default.
  float aspect = 9.0f / 16.0f;
  /// Distance of the near clipping plane [world units].
  float nearPlane = 0.3f;
  /// Distance of the far clipping plane [world units].
  float farPlane = 100.0f;
  /// Bitwise or of DepthTextureMode flags.
  std::uint32_t depthTextureMode = 0;

  /// The volume this camera sees, from its object's world placement.
  Frustum frustum() const;
  /// Screen pixels of `world` (x right, y up from the bottom-left corner) and, in z, its depth
  /// along the view axis [world units]; the view spans the whole screen.
  Vec3 WorldToScreen(Vec3 world, int screenWidth, int screenHeight) const;
  /// The ray from the near plane through screen pixel `screen` (y up from the bottom).
  Ray ScreenToRay(Vec2 screen, int screenWidth, int screenHeight) const;

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  struct View {
    Vec3 position, forward, up, right;
    float halfWidth, halfHeight;
  };
  View CurrentView() const;
};

}  // namespace platform
