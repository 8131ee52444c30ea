#pragma once
// Something drawn: a simple shape inside a local box, with its own material. Whether any camera
// sees it is decided here from bounds and frusta, so every host agrees.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"

namespace platform {

class Renderer : public Component {
 public:
  /// The shape a drawing host fills the local box with.
  enum class Shape { Box, Sphere, Capsule, Plane };

  Shape shape = Shape::Box;
  /// Size of the local box, centred on `center` [local units].
  Vec3 size{1.0f};
  /// Centre of the local box [local units].
  Vec3 center{0.0f};

  /// This renderer's own material (tint and main texture).
  Material& material() { return material_; }
  const Material& material() const { return material_; }

  /// The axis-aligned world box around the transformed local box [world units].
  Bounds WorldBounds() const;
  /// Enabled, object active, and its world box inside the frustum of some active camera.
  bool IsVisible() const;

 protected:
  void OnAttached() override;
  void OnDetached() override;

 private:
  Material material_;
};

}  // namespace platform
