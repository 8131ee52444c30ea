/*
 * Maps points between the reference screen and the real one, and finds the button under a tap. A
 * change of the screen's size or edges reruns Fit, which derives the scale and centre the
 * conversions read. Once a point size is set, places handed in by the layout override the fitted
 * rectangles. Drawing and taps walk the active objects in the same order, so what is painted last
 * is also pressed first.
 */
#include "look/ui_canvas.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace presentation {

using platform::Vec2;
using platform::Vec3;

UiCanvas::UiCanvas(float referenceWidth, float referenceHeight)
    : referenceWidth_(std::max(referenceWidth, 1.0f)), referenceHeight_(std::max(referenceHeight, 1.0f)) {
  SetScreen(static_cast<int>(referenceWidth_), static_cast<int>(referenceHeight_));
}

void UiCanvas::SetScreen(int widthPixels, int heightPixels) {
  width_ = std::max(widthPixels, 1);
  height_ = std::max(heightPixels, 1);
  Fit();
}

void UiCanvas::SetEdges(float top, float right, float bottom, float left) {
  top_ = std::max(top, 0.0f);
  right_ = std::max(right, 0.0f);
  bottom_ = std::max(bottom, 0.0f);
  left_ = std::max(left, 0.0f);
  Fit();
}

PixelRect UiCanvas::safeArea() const {
  // Edges that would leave no room leave a pixel.
  const float width = std::max(static_cast<float>(width_) - left_ - right_, 1.0f);
  const float height = std::max(static_cast<float>(height_) - top_ - bottom_, 1.0f);
  // With a screen 100 wide and a left edge of 120, the width becomes 1 and left is cut to 99, so
  // the rectangle stays on the screen.
  return {std::min(left_, static_cast<float>(width_) - width), std::min(bottom_, static_cast<float>(height_) - height),
          width, height};
}

void UiCanvas::Fit() {
  const PixelRect safe = safeArea();
  // The tighter side decides: a safe area of 500 × 800 for a 1000 × 2000 reference gives min(0.5,
  // 0.4) = 0.4, with room left at the sides.
  scale_ = std::min(safe.width / referenceWidth_, safe.height / referenceHeight_);
  centre_ = Vec2(safe.left + safe.width * 0.5f, safe.bottom + safe.height * 0.5f);
}

Vec2 UiCanvas::ToScreen(Vec2 reference) const { return centre_ + reference * scale_; }

Vec2 UiCanvas::ToReference(Vec2 screen) const { return (screen - centre_) / scale_; }

float UiCanvas::TextPixels(float referenceSize) const {
  const float fitted = referenceSize * scale_;
  if (!forPerson()) return fitted;
  // The floor applies before the enlargement: at 2 pixels a point, a fitted 20 rises to 32, and
  // Large makes it 48.
  return std::max(fitted, kLeastText * point_) * (textSize_ == TextSize::Large ? kLargeText : 1.0f);
}

float UiCanvas::leastControl() const { return std::max(smallestControl_, kLeastControl * point_); }

bool UiCanvas::landscape() const {
  const PixelRect safe = safeArea();
  return safe.width > safe.height;
}

const TextPlace* UiCanvas::PlaceOf(const platform::Text& text) const {
  if (!forPerson()) return nullptr;
  // The address serves only as a key; the returned pointer lasts until SetPlaces replaces the
  // places.
  const auto found = places_.texts.find(&text);
  return found == places_.texts.end() ? nullptr : &found->second;
}

PixelRect UiCanvas::RectOf(const platform::Image& image) const {
  if (forPerson())
    if (const auto found = places_.images.find(&image); found != places_.images.end()) return found->second;
  return FittedRectOf(image);
}

PixelRect UiCanvas::FittedRectOf(const platform::Image& image) const {
  const platform::Transform& t = image.object().transform();
  const Vec3 at = t.Position();
  const Vec3 s = t.LossyScale();
  const Vec2 size = Vec2(image.width * s.x, image.height * s.y) * scale_;
  const Vec2 centre = ToScreen(Vec2(at.x, at.y));
  return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

platform::Button* UiCanvas::ButtonAt(const platform::Engine& engine, Vec2 screen) const {
  platform::Button* hit = nullptr;
  // Places made for an older scene know none of this one's widgets.
  const bool placed = places_.sceneLoad == engine.sceneLoads();
  // The walk has no early exit: later objects are drawn on top, so the last match must win.
  VisitActive(engine, [&](const platform::Object& o) {
    auto* button = o.GetComponent<platform::Button>();
    const auto* image = o.GetComponent<platform::Image>();
    if (button && button->enabled() && image && image->enabled() &&
        (placed ? RectOf(*image) : FittedRectOf(*image)).Contains(screen))
      hit = button;
  });
  return hit;
}

namespace {
void VisitTree(const platform::Object& o, const std::function<void(const platform::Object&)>& visit) {
  // An inactive object hides its whole subtree, even children that are active themselves.
  if (!o.activeSelf()) return;
  visit(o);
  for (const platform::Object* child : o.children()) VisitTree(*child, visit);
}
}  // namespace

void UiCanvas::VisitActive(const platform::Object& root, const std::function<void(const platform::Object&)>& visit) {
  VisitTree(root, visit);
}

void UiCanvas::VisitActive(const platform::Engine& engine,
                           const std::function<void(const platform::Object&)>& visit) {
  // Only parentless objects start a walk; the recursion reaches their children, which would
  // otherwise be visited twice.
  for (const auto& o : engine.objects())
    if (!o->parent()) VisitTree(*o, visit);
}

}  // namespace presentation
