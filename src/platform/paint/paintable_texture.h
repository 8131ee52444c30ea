#pragma once
// The floor's paintable texture: a CPU RGBA8 surface laid over the floor renderer's world box
// (x and z) that the decals paint and the colour readers sample. It sits on the floor object
// next to its Renderer and starts disabled: the match enables it when play starts.
#include <memory>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/paint/floor_area.h"
#include "platform/render/color.h"

namespace platform {

class RenderTexture;

class PaintableTexture : public Component {
 public:
  PaintableTexture();
  ~PaintableTexture() override;

  /// The unpainted floor, which a new surface is cleared to.
  Color32 floorColor{255, 255, 255, 255};

  /// Width of the surface [texels].
  int width() const { return width_; }
  /// Height of the surface [texels].
  int height() const { return height_; }
  /// Sets the width [texels, at least 1]; an existing surface is re-created at the new size.
  void SetWidth(int width) { SetSize(width, height_); }
  /// Sets the height [texels, at least 1]; an existing surface is re-created at the new size.
  void SetHeight(int height) { SetSize(width_, height); }
  /// Sets both [texels, at least 1]; an existing surface is re-created, cleared to floorColor.
  void SetSize(int width, int height);

  /// The painted surface, also the floor renderer's main texture; nullptr before first enable.
  RenderTexture* surface() { return surface_.get(); }
  const RenderTexture* surface() const { return surface_.get(); }
  /// Counts the surfaces made so far: it changes whenever the floor starts clean.
  int generation() const { return generation_; }
  /// Where the surface lies on the floor, or nothing without a surface or a floor renderer.
  std::optional<FloorArea> Area() const;
  /// The texel under world point `world`; false off the floor or without a surface.
  bool WorldToTexel(Vec3 world, int* x, int* y) const;
  /// Texels per world unit along x; 0 without a surface or a floor renderer.
  float TexelsPerUnit() const;

  /// Makes the surface of a floor left enabled in content.
  void OnFirstEnable() override;

 protected:
  void OnAttached() override;
  void OnDetached() override;
  void OnEnabledChanged() override;

 private:
  void CreateSurface();
  void ShowOnFloor();

  // 1024 texels across the floor: about 34 per world unit on the 30-unit arena.
  int width_ = 1024;
  int height_ = 1024;
  std::unique_ptr<RenderTexture> surface_;
  int generation_ = 0;
};

}  // namespace platform
