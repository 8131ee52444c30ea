#pragma once
// The one way paint reaches the surface: every texel whose centre lies within `radius` of the
// segment from `from` to `to` (floor x, z) takes exactly `color`. No blending, no soft edge,
// so a painted texel always reads back as the painter's 8-bit colour.
#include "platform/core/math.h"
#include "platform/paint/floor_area.h"
#include "platform/render/color.h"

namespace platform {

class RenderTexture;

/// Fills the capsule `from`-`to` of `radius` [world units] on `surface`, clipped to it.
void FillCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                 Color32 color);

/// The same capsule on a surface whose disc of `radius` around `from` holds `color` already (the
/// end of the stroke's last capsule, untouched since): the texels of that disc are not written
/// again, and the surface ends up exactly as FillCapsule leaves it.
void ExtendCapsule(RenderTexture& surface, const FloorArea& area, Vec2 from, Vec2 to, float radius,
                   Color32 color);

/// How the rows of a capsule are worked out: one at a time (the plain reference), or four at once
/// where the processor can (one at a time elsewhere). Both leave exactly the same texels.
enum class CapsuleRows { OneByOne, FourAtOnce };

/// ExtendCapsule (`startDiscPainted`) or FillCapsule, its rows worked out the `rows` way: for the
/// tests that hold the ways together.
void FillCapsuleRows(CapsuleRows rows, RenderTexture& surface, const FloorArea& area, Vec2 from,
                     Vec2 to, float radius, Color32 color, bool startDiscPainted);

}  // namespace platform
