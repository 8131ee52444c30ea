#pragma once
// The painting kit of the loaded scene: the floor's paintable texture, the decals that paint
// it and the colour readers that sample it. Once per frame the decals stamp in scene order (a
// later one overwrites an earlier one), then the readers sample and notify in scene order.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/paint/floor_area.h"
#include "platform/render/color.h"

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
    // The disc the last capsule ended on still holds its colour: no stamp since reached it and
    // nothing else wrote the surface. The next capsule starts on it and need not paint it again.
    bool endIntact = false;
    float lastRadius = 0.0f;
    Color32 lastColor{};
    FloorArea lastArea;
    // The texels that disc may cover, as [x0, x1] × [y0, y1], a texel wider all round.
    int endX0 = 0, endX1 = -1, endY0 = 0, endY1 = -1;
  };

  PaintableTexture* PaintingFloor() const;
  void EndStrokes();
  void StampDecals(RenderTexture& surface, const FloorArea& area);
  void Stamp(Stroke& stroke, RenderTexture& surface, const FloorArea& area, Vec2 here);
  void NotifyReaders(const RenderTexture& surface, const FloorArea& area);

  Engine& engine_;
  std::vector<PaintableTexture*> floors_;
  std::vector<Stroke> strokes_;
  std::vector<ColorReader*> readers_;
  // The floor surface the strokes were painted on; a new one ends them all.
  const PaintableTexture* strokeFloor_ = nullptr;
  int strokeGeneration_ = 0;
  // The surface and its revision as the last stamp left them: any other change to the surface
  // since may have reached the strokes' end discs.
  const RenderTexture* stampedSurface_ = nullptr;
  std::uint64_t stampedRevision_ = 0;
};

}  // namespace platform
