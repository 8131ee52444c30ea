#include "look/font_metrics.h"

#include <stb_truetype.h>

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
};

FontMetrics::FontMetrics(const std::string& fontPath) : font_(std::make_unique<Font>()) {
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
    char32_t c = NextCodePoint(text, i);
    if (font_->perUnit <= 0.0f) {
      width += kFallbackAdvance;
      continue;
    }
    if (stbtt_FindGlyphIndex(&font_->info, static_cast<int>(c)) == 0) c = U'?';
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font_->info, static_cast<int>(c), &advance, &bearing);
    width += static_cast<float>(advance) * font_->perUnit;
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
