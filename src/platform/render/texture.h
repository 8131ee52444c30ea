#pragma once
// What a material can hold as its main texture: an 8-bit RGBA image whose texel (x, y) is
// pixels[y * width + x], row 0 at the bottom.
#include <cstddef>
#include <vector>

#include "platform/render/color.h"

namespace platform {

class Texture {
 public:
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  virtual ~Texture() = default;

  /// Width [texels].
  int width() const { return width_; }
  /// Height [texels].
  int height() const { return height_; }
  /// Texel (x, y); both must be inside the texture.
  Color32 GetPixel(int x, int y) const { return texels_[Index(x, y)]; }

 protected:
  /// A texture of `width` × `height` texels (each at least 1), all `fill`.
  Texture(int width, int height, Color32 fill);
  /// Re-creates the texels at a new size, all `fill`.
  void Recreate(int width, int height, Color32 fill);
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  std::vector<Color32> texels_;

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace platform
