#pragma once
// The HUD's font, baked once into one GL texture of glyph coverage (its red channel): printable
// ASCII, Latin-1 and the notes of the sound switch, at one em size that every text scales
// from. Reads UTF-8; a code point it lacks shows as '?'. Needs a current GL context for its
// whole life.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace presentation {

/// One glyph's quad at the baked size [pixels, y up from the baseline] and where its coverage
/// lies in the atlas.
struct GlyphQuad {
  platform::Vec2 min, max;
  platform::Vec2 uvMin, uvMax;
};

class GlyphAtlas {
 public:
  /// The em size glyphs are baked at [pixels].
  static constexpr float kBakeEm = 72.0f;

  /// Bakes the font at `fontPath`; without a readable font there are no glyphs (see warning()).
  explicit GlyphAtlas(const std::string& fontPath);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  ~GlyphAtlas();

  bool hasFont() const { return hasFont_; }
  /// Why texts cannot be drawn, or "" when they can.
  const std::string& warning() const { return warning_; }
  /// The GL texture of the coverage.
  unsigned texture() const { return texture_; }
  /// Above and below the baseline at the baked size [pixels]; below is negative.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }

  /// How far `text` advances the pen at the baked size [pixels].
  float Advance(const std::string& text) const;
  /// Each glyph of `text` in turn, placed along one line from the baseline's start.
  void ForEachGlyph(const std::string& text, const std::function<void(const GlyphQuad&)>& visit) const;

 private:
  // The font file and its packed glyphs, in the font library's own types.
  struct Baked;
  std::unique_ptr<Baked> baked_;
  std::string warning_;
  unsigned texture_ = 0;
  float ascent_ = 0.0f, descent_ = 0.0f;
  bool hasFont_ = false;
};

}  // namespace presentation
