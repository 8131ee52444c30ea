#include "platform/paint/paintable_texture.h"

#include <stdexcept>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/paint/paint_kit.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"

namespace platform {

PaintableTexture::PaintableTexture() = default;

PaintableTexture::~PaintableTexture() = default;

void PaintableTexture::SetSize(int width, int height) {
  if (width < 1 || height < 1)
    throw std::invalid_argument("the paintable floor needs at least one texel each way, not " +
                                std::to_string(width) + " x " + std::to_string(height));
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (surface_) CreateSurface();
}

std::optional<FloorArea> PaintableTexture::Area() const {
  if (!surface_) return std::nullopt;
  const Renderer* floor = object().GetComponent<Renderer>();
  if (!floor) return std::nullopt;
  const Bounds box = floor->WorldBounds();
  const Vec3 min = box.min();
  const Vec3 size = box.size();
  FloorArea area{min.x, min.z, size.x, size.z, surface_->width(), surface_->height()};
  if (!area.valid()) return std::nullopt;
  return area;
}

bool PaintableTexture::WorldToTexel(Vec3 world, int* x, int* y) const {
  const std::optional<FloorArea> area = Area();
  return area && area->WorldToTexel(world, x, y);
}

float PaintableTexture::TexelsPerUnit() const {
  const std::optional<FloorArea> area = Area();
  return area ? area->texelsPerUnitX() : 0.0f;
}

void PaintableTexture::OnFirstEnable() {
  // Enabled from the start (never toggled): the surface is made here instead.
  if (!surface_) CreateSurface();
}

void PaintableTexture::OnEnabledChanged() {
  // "Painting into the floor starts here": every enable starts from a clean floor.
  if (enabled()) CreateSurface();
}

void PaintableTexture::OnAttached() { engine().paint().Add(*this); }

void PaintableTexture::OnDetached() {
  engine().paint().Remove(*this);
  if (!surface_) return;
  if (engine().render().activeTarget() == surface_.get()) engine().render().SetActiveTarget(nullptr);
  if (Renderer* floor = object().GetComponent<Renderer>();
      floor && floor->material().mainTexture == surface_.get())
    floor->material().mainTexture = nullptr;
}

void PaintableTexture::CreateSurface() {
  // One surface object for the component's whole life, re-created in place: whoever took it
  // from the floor's material keeps a valid texture after a change of size.
  if (surface_)
    surface_->Resize(width_, height_);
  else
    surface_ = std::make_unique<RenderTexture>(width_, height_);
  surface_->Clear(floorColor);
  ++generation_;
  ShowOnFloor();
}

void PaintableTexture::ShowOnFloor() {
  if (Renderer* floor = object().GetComponent<Renderer>())
    floor->material().mainTexture = surface_.get();
}

}  // namespace platform
