#pragma once
// The colours the painters are drawn in, by colour mode. The match paints and measures with the
// colours the levels give the painters; the drawing maps each of those to its colour in the
// mode: in the default mode every colour as it is, in the distinct mode one of a palette chosen
// so that the busiest level's painters stay apart under the common colour-vision deficiencies
// and the player's stays apart from every rival's in grey too. A colour the mode does not know
// (the floor, the walls, the HUD's own) is drawn as it is.
#include <span>
#include <utility>

#include "look/appearance.h"
#include "platform/render/color.h"

namespace presentation {

class PainterPalette {
 public:
  /// A painter's colour as a level gives it, and as the mode draws it.
  using Entry = std::pair<platform::Color32, platform::Color32>;

  /// The palette of `mode`.
  static const PainterPalette& Of(ColorMode mode);

  /// How the mode draws `authored` (compared on red, green and blue; alpha kept).
  platform::Color32 Display(platform::Color32 authored) const;
  platform::ColorF Display(platform::ColorF authored) const;
  /// Every colour the mode draws otherwise, as pairs (none in the default mode).
  std::span<const Entry> entries() const { return entries_; }
  /// Whether the mode draws every colour as it is.
  bool identity() const { return entries_.empty(); }

 private:
  explicit PainterPalette(std::span<const Entry> entries) : entries_(entries) {}
  std::span<const Entry> entries_;
};

}  // namespace presentation
