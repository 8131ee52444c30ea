#pragma once
// The painting kit of the loaded scene: the floor's paintable texture, the decals that paint
// it and the colour readers that sample it. Once per frame the decals stamp in scene order (a
// later one overwrites an earlier one), then the readers sample and notify in scene order.
#include <vector>

#include "platform/core/math.h"

namespace platform {

class Engine;
class PaintableTexture;
class PaintDecal;
class ColorReader;
class RenderTexture;
struct FloorArea;

class PaintKit {
 public:
  explicit PaintKit(Engine& engine);
  PaintKit(const PaintKit&) = delete;
  PaintKit& operator=(const PaintKit&) = delete;
  ~PaintKit();
  /// Stamps every active decal, swept from its last position, then lets readers notify.
  void Update();

  // --- Registry (components join when attached, leave when detached) --------------------
  void Add(PaintableTexture& floor);
  void Remove(PaintableTexture& floor);
  void Add(PaintDecal& decal);
  void Remove(PaintDecal& decal);
  void Add(ColorReader& reader);
  void Remove(ColorReader& reader);

  /// The scene's paintable floor (the first one attached), or nullptr.
  PaintableTexture* floor() const { return floors_.empty() ? nullptr : floors_.front(); }
  /// Every decal, in scene order.
  std::vector<PaintDecal*> decals() const;
  /// Every colour reader, in scene order.
  const std::vector<ColorReader*>& readers() const { return readers_; }

 private:
  // A decal and where its current stroke last painted.
  struct Stroke {
    PaintDecal* decal = nullptr;
    Vec2 last{0.0f};
    bool drawing = false;
  };

  PaintableTexture* PaintingFloor() const;
  void EndStrokes();
  void StampDecals(RenderTexture& surface, const FloorArea& area);
  void NotifyReaders(const RenderTexture& surface, const FloorArea& area);

  Engine& engine_;
  std::vector<PaintableTexture*> floors_;
  std::vector<Stroke> strokes_;
  std::vector<ColorReader*> readers_;
  // The floor surface the strokes were painted on; a new one ends them all.
  const PaintableTexture* strokeFloor_ = nullptr;
  int strokeGeneration_ = 0;
};

}  // namespace platform
