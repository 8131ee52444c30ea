/*
 * Copies a clipped rectangle of a render target into CPU texels, row by row. The world overload
 * finds the active target and passes it to the other, which does the clipping.
 */
#include "platform/render/texture2d.h"

#include <algorithm>
#include <stdexcept>

#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"

namespace platform {

Texture2D::Texture2D(int width, int height) : Texture(width, height, Color32{}) {}

void Texture2D::ReadPixels(const RenderTexture& source, RectInt rect, int destX, int destY) {
  // Columns c of the rectangle that land inside both textures.
  const int c0 = std::max({0, -rect.x, -destX});
  // With rect.x -2, rect.width 5, destX 0, a source 10 wide and this texture 4 wide, c runs from 2
  // up to 4: source columns 0 and 1 land in columns 2 and 3.
  const int c1 = std::min({rect.width, source.width() - rect.x, width() - destX});
  // No shared column means no copy, and applied_ keeps its value.
  if (c0 >= c1) return;
  const std::vector<Color32>& from = source.pixels();
  for (int r = 0; r < rect.height; ++r) {
    const int sy = rect.y + r;
    const int dy = destY + r;
    if (sy < 0 || sy >= source.height() || dy < 0 || dy >= height()) continue;
    const auto begin = from.begin() + static_cast<std::ptrdiff_t>(
                                          static_cast<std::size_t>(sy) * source.width() + rect.x + c0);
    std::copy(begin, begin + (c1 - c0),
              texels_.begin() + static_cast<std::ptrdiff_t>(Index(destX + c0, dy)));
  }
  applied_ = false;
}

void Texture2D::ReadPixels(const RenderWorld& world, RectInt rect, int destX, int destY) {
  const RenderTexture* target = world.activeTarget();
  if (!target) throw std::logic_error("ReadPixels needs an active render target");
  ReadPixels(*target, rect, destX, destY);
}

}  // namespace platform
