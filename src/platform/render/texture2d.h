#pragma once
// A CPU-readable 8-bit RGBA texture: the destination of a read-back of the painted floor.
#include <vector>

#include "platform/render/rect_int.h"
#include "platform/render/texture.h"

namespace platform {

class RenderTexture;
class RenderWorld;

class Texture2D : public Texture {
 public:
  /// A texture of `width` × `height` texels (each at least 1), transparent black.
  Texture2D(int width, int height);

  /// Copies `rect` of `source` to this texture with its corner at (destX, destY); the parts
  /// that fall outside either texture are left out.
  void ReadPixels(const RenderTexture& source, RectInt rect, int destX, int destY);
  /// Same, from the world's active render target; with none active it throws std::logic_error.
  void ReadPixels(const RenderWorld& world, RectInt rect, int destX, int destY);
  /// Hands the texels to the device; on the CPU model it only marks them as applied.
  void Apply() { applied_ = true; }
  /// Whether no read has changed the texels since the last Apply.
  bool applied() const { return applied_; }
  /// Every texel, row-major from the bottom row.
  const std::vector<Color32>& GetPixels32() const { return texels_; }

 private:
  bool applied_ = false;
};

}  // namespace platform
