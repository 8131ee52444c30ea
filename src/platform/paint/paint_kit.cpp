#include "platform/paint/paint_kit.h"

#include <algorithm>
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

void PaintKit::Add(PaintDecal& decal) { strokes_.push_back(Stroke{&decal}); }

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

void PaintKit::StampDecals(RenderTexture& surface, const FloorArea& area) {
  for (Stroke& s : strokes_) {
    if (!s.decal->IsActiveAndEnabled()) {
      // Reactivated later, it starts a new stroke where it then stands.
      s.drawing = false;
      continue;
    }
    const Vec2 here = OnFloor(*s.decal);
    const Vec2 from = s.drawing ? s.last : here;
    FillCapsule(surface, area, from, here, s.decal->radius, s.decal->color32());
    s.last = here;
    s.drawing = true;
  }
}

void PaintKit::NotifyReaders(const RenderTexture& surface, const FloorArea& area) {
  // By index: a listener may add readers, which then wait for the next frame.
  const std::size_t count = readers_.size();
  for (std::size_t i = 0; i < count && i < readers_.size(); ++i) {
    ColorReader* reader = readers_[i];
    if (!reader->IsActiveAndEnabled()) continue;
    int x, y;
    if (!area.WorldToTexel(reader->object().transform().Position(), &x, &y)) continue;
    reader->Receive(surface.GetPixel(x, y));
  }
}

}  // namespace platform
