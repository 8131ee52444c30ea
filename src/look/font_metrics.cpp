#include "look/font_metrics.h"

#include <stb_truetype.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>

#include "look/utf8.h"

namespace presentation {

namespace {

// A guess at a bold sans face's mean advance, for when there is no font.
constexpr float kFallbackAdvance = 0.6f;

}  // namespace

struct FontMetrics::Font {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  float perUnit = 0.0f;  // ems per font unit; 0 without a font
  // The advances of the first code points [ems], measured once each (the layout measures its
  // texts every frame); below 0 until measured.
  std::array<float, 256> advances;

  float Advance(char32_t c) {
    if (c < advances.size()) {
      float& kept = advances[c];
      if (kept < 0.0f) kept = Measure(c);
      return kept;
    }
    return Measure(c);
  }

  float Measure(char32_t c) const {
    if (stbtt_FindGlyphIndex(&info, static_cast<int>(c)) == 0) c = U'?';
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(c), &advance, &bearing);
    return static_cast<float>(advance) * perUnit;
  }
};

FontMetrics::FontMetrics(const std::string& fontPath) : font_(std::make_unique<Font>()) {
  font_->advances.fill(-1.0f);
  std::ifstream in(fontPath, std::ios::binary);
  font_->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!font_->file.empty() &&
      stbtt_InitFont(&font_->info, font_->file.data(), stbtt_GetFontOffsetForIndex(font_->file.data(), 0)))
    font_->perUnit = stbtt_ScaleForMappingEmToPixels(&font_->info, 1.0f);
}

FontMetrics::~FontMetrics() = default;

float FontMetrics::WidthPerEm(const std::string& text) const {
  float width = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    if (font_->perUnit <= 0.0f) {
      width += kFallbackAdvance;
      continue;
    }
    width += font_->Advance(c);
  }
  return width;
}

std::vector<std::string> FontMetrics::Wrap(const std::string& text, float size, float width) const {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && WidthPerEm(longer) * size > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace presentation
