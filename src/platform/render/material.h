#pragma once
// How a renderer is drawn: a tint and a main texture. Each renderer owns its own instance, so
// tinting one rival's brush leaves the others alone.
#include "platform/render/color.h"

namespace platform {

class Texture;

struct Material {
  ColorF color{1.0f, 1.0f, 1.0f, 1.0f};
  /// Not owned: the texture's owner outlives its use here (the floor's paintable texture).
  Texture* mainTexture = nullptr;
};

}  // namespace platform
