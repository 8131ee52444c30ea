#pragma once
// How wide the HUD's font sets a text, read from the font file alone (no GL): what the layout
// measures its boxes and line breaks with. The same advances the glyph atlas draws with.
#include <memory>
#include <string>
#include <vector>

namespace presentation {

class FontMetrics {
 public:
  /// Reads the font at `fontPath`; without a readable one every text measures 0.6 em a
  /// character, so the layout still leaves room.
  explicit FontMetrics(const std::string& fontPath);
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;
  ~FontMetrics();

  /// How far `text` (UTF-8) advances the pen at a size of one [em].
  float WidthPerEm(const std::string& text) const;
  /// `text` broken at spaces into lines no wider than `width` at `size` (both in the same
  /// unit); a word wider than the line stands alone on its line.
  std::vector<std::string> Wrap(const std::string& text, float size, float width) const;

 private:
  struct Font;
  std::unique_ptr<Font> font_;
};

}  // namespace presentation
