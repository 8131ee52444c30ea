/*
 * Sweeps each active decal's disc over the painting floor on every Update, then samples the texel
 * under each active reader, so readers see the paint of the same frame. A Stroke remembers where
 * and how its decal last painted, and the next capsule starts there. Its endIntact flag says that
 * the last disc still holds its colour, which lets ExtendCapsule skip those texels. The lists hold
 * bare pointers, so a component must be removed before it is destroyed.
 */
#include "platform/paint/paint_kit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/object.h"
#include "platform/paint/capsule_fill.h"
#include "platform/paint/color_reader.h"
#include "platform/paint/floor_area.h"
#include "platform/paint/paint_decal.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/render_texture.h"

namespace platform {

namespace {
Vec2 OnFloor(const Component& c) {
  const Vec3 p = c.object().transform().Position();
  return {p.x, p.z};
}
}  // namespace

PaintKit::PaintKit(Engine& engine) : engine_(engine) { (void)engine_; }

PaintKit::~PaintKit() = default;

void PaintKit::Add(PaintableTexture& floor) { floors_.push_back(&floor); }

void PaintKit::Remove(PaintableTexture& floor) { std::erase(floors_, &floor); }

void PaintKit::Add(PaintDecal& decal) {
  Stroke stroke;
  stroke.decal = &decal;
  strokes_.push_back(stroke);
}

void PaintKit::Remove(PaintDecal& decal) {
  std::erase_if(strokes_, [&](const Stroke& s) { return s.decal == &decal; });
}

void PaintKit::Add(ColorReader& reader) { readers_.push_back(&reader); }

void PaintKit::Remove(ColorReader& reader) { std::erase(readers_, &reader); }

std::vector<PaintDecal*> PaintKit::decals() const {
  std::vector<PaintDecal*> out;
  out.reserve(strokes_.size());
  for (const Stroke& s : strokes_) out.push_back(s.decal);
  return out;
}

void PaintKit::Update() {
  PaintableTexture* floor = PaintingFloor();
  const std::optional<FloorArea> area = floor ? floor->Area() : std::nullopt;
  if (!area) {
    // Ended strokes restart where their decals stand once a floor is back, instead of sweeping
    // across the gap.
    EndStrokes();
    return;
  }
  if (floor != strokeFloor_ || floor->generation() != strokeGeneration_) {
    // Paint of an old surface is gone: no stroke may reach back to it.
    EndStrokes();
    strokeFloor_ = floor;
    strokeGeneration_ = floor->generation();
  }
  RenderTexture& surface = *floor->surface();
  StampDecals(surface, *area);
  NotifyReaders(surface, *area);
}

PaintableTexture* PaintKit::PaintingFloor() const {
  PaintableTexture* f = floor();
  return f && f->IsActiveAndEnabled() && f->surface() ? f : nullptr;
}

void PaintKit::EndStrokes() {
  for (Stroke& s : strokes_) s.drawing = false;
}

namespace {
// The texels a disc of `radius` around `centre` may cover, a texel wider all round.
void DiscTexels(const FloorArea& area, Vec2 centre, float radius, int* x0, int* x1, int* y0,
                int* y1) {
  const float kx = area.texelsPerUnitX(), kz = area.texelsPerUnitZ();
  *x0 = static_cast<int>(std::floor((centre.x - radius - area.minX) * kx)) - 1;
  *x1 = static_cast<int>(std::ceil((centre.x + radius - area.minX) * kx)) + 1;
  *y0 = static_cast<int>(std::floor((centre.y - radius - area.minZ) * kz)) - 1;
  *y1 = static_cast<int>(std::ceil((centre.y + radius - area.minZ) * kz)) + 1;
}
}  // namespace

void PaintKit::StampDecals(RenderTexture& surface, const FloorArea& area) {
  // Another surface or revision than the last stamping left means the end discs may have been
  // overwritten, so the next capsules are filled whole.
  if (&surface != stampedSurface_ || surface.revision() != stampedRevision_)
    for (Stroke& s : strokes_) s.endIntact = false;
  // Decals paint in the order they were added, so where two overlap the later one's colour stays.
  for (Stroke& s : strokes_) {
    if (!s.decal->IsActiveAndEnabled()) {
      // Reactivated later, it starts a new stroke where it then stands.
      s.drawing = false;
      continue;
    }
    Stamp(s, surface, area, OnFloor(*s.decal));
  }
  stampedSurface_ = &surface;
  // Read after the loop, so that changes made by the stamps themselves don't count as foreign ones
  // next frame.
  stampedRevision_ = surface.revision();
}

void PaintKit::Stamp(Stroke& s, RenderTexture& surface, const FloorArea& area, Vec2 here) {
  const float radius = s.decal->radius;
  const Color32 color = s.decal->color32();
  // A new stroke starts and ends at the same point, which fills a single disc.
  const Vec2 from = s.drawing ? s.last : here;
  // Skipping the start disc is exact only if the very same disc is there: with a radius grown from
  // 0.5 to 0.6, the ring between the two would be skipped unpainted.
  const bool startPainted = s.drawing && s.endIntact && radius == s.lastRadius &&
                            color == s.lastColor && area == s.lastArea;
  if (startPainted)
    ExtendCapsule(surface, area, from, here, radius, color);
  else
    FillCapsule(surface, area, from, here, radius, color);
  // The capsule covers both its end discs' boxes and what lies between.
  int fromX0, fromX1, fromY0, fromY1;
  DiscTexels(area, from, radius, &fromX0, &fromX1, &fromY0, &fromY1);
  DiscTexels(area, here, radius, &s.endX0, &s.endX1, &s.endY0, &s.endY1);
  const int x0 = std::min(fromX0, s.endX0), x1 = std::max(fromX1, s.endX1);
  const int y0 = std::min(fromY0, s.endY0), y1 = std::max(fromY1, s.endY1);
  // Comparing boxes instead of discs may clear a flag needlessly, which costs only a full fill. An
  // end disc in columns 10 to 20 counts as touched by a capsule in columns 20 to 30 if their rows
  // meet too.
  for (Stroke& other : strokes_) {
    if (&other == &s || !other.endIntact) continue;
    if (x0 <= other.endX1 && other.endX0 <= x1 && y0 <= other.endY1 && other.endY0 <= y1)
      other.endIntact = false;
  }
  s.endIntact = true;
  s.lastRadius = radius;
  s.lastColor = color;
  s.lastArea = area;
  s.last = here;
  s.drawing = true;
}

void PaintKit::NotifyReaders(const RenderTexture& surface, const FloorArea& area) {
  // By index: a listener may add readers, which then wait for the next frame.
  const std::size_t count = readers_.size();
  // The size is checked again on each turn because a listener may also remove readers.
  for (std::size_t i = 0; i < count && i < readers_.size(); ++i) {
    ColorReader* reader = readers_[i];
    if (!reader->IsActiveAndEnabled()) continue;
    int x, y;
    // Off the floor a reader keeps its last sample, and its listener isn't called.
    if (!area.WorldToTexel(reader->object().transform().Position(), &x, &y)) continue;
    reader->Receive(surface.GetPixel(x, y));
  }
}

}  // namespace platform
