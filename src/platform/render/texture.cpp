/*
 * Sizes and fills the texel storage; construction and resizing share one path, so the storage
 * matches width times height.
 */
#include "platform/render/texture.h"

#include <stdexcept>
#include <string>

namespace platform {

Texture::Texture(int width, int height, Color32 fill) { Recreate(width, height, fill); }

void Texture::Recreate(int width, int height, Color32 fill) {
  // Checked before any member changes, so a refused size leaves the texture as it was.
  if (width < 1 || height < 1)
    throw std::invalid_argument("a texture needs at least one texel each way, not " +
                                std::to_string(width) + " x " + std::to_string(height));
  width_ = width;
  height_ = height;
  texels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

}  // namespace platform
