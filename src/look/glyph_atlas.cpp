/*
 * Bakes three runs of characters from a font file into one coverage texture and lays text out from
 * the result. The constructor does all the reading, packing and uploading; afterwards the glyph
 * tables, metrics and texture only get read. Advance and ForEachGlyph walk the text the same way,
 * one code point at a time through Baked::Glyph, so a measured width matches where the drawn pen
 * ends up. Positions are in baked pixels, which the caller scales.
 */
#include "look/glyph_atlas.h"

#include <GLES3/gl3.h>
#include <stb_truetype.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "look/utf8.h"

namespace presentation {

namespace {

constexpr int kAtlasWidth = 2048, kAtlasHeight = 1024;
// Printable ASCII and Latin-1: enough for the names our levels give; and the notes of the
// sound switch.
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
// Covers 160 to 255; codes 127 to 159 lie between the two runs and fall back to '?'.
constexpr int kLatinFirst = 160, kLatinCount = 96;
constexpr int kNotesFirst = 0x266A, kNotesCount = 2;

}  // namespace

struct GlyphAtlas::Baked {
  // The font library's font info keeps pointing into these bytes, so they must stay unchanged
  // while it is in use.
  std::vector<unsigned char> fontFile;
  stbtt_fontinfo font{};
  std::array<stbtt_packedchar, kAsciiCount> ascii{};
  std::array<stbtt_packedchar, kLatinCount> latin{};
  std::array<stbtt_packedchar, kNotesCount> notes{};

  // Returns the table that holds the character and sets the index within it, not the code point:
  // 'A' (65) gives the ASCII table and index 33.
  const stbtt_packedchar* Glyph(char32_t c, int* index) const {
    if (c >= kAsciiFirst && c < kAsciiFirst + kAsciiCount) {
      *index = static_cast<int>(c - kAsciiFirst);
      return ascii.data();
    }
    if (c >= kLatinFirst && c < kLatinFirst + kLatinCount) {
      *index = static_cast<int>(c - kLatinFirst);
      return latin.data();
    }
    if (c >= static_cast<char32_t>(kNotesFirst) && c < static_cast<char32_t>(kNotesFirst + kNotesCount)) {
      *index = static_cast<int>(c - kNotesFirst);
      return notes.data();
    }
    *index = '?' - kAsciiFirst;
    // '?' is 63, so the fallback index is 31, always inside the ASCII table.
    return ascii.data();
  }
};

GlyphAtlas::GlyphAtlas(const std::string& fontPath) : baked_(std::make_unique<Baked>()) {
  Baked& b = *baked_;
  std::vector<unsigned char> coverage(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
  std::ifstream in(fontPath, std::ios::binary);
  b.fontFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (b.fontFile.empty() ||
      !stbtt_InitFont(&b.font, b.fontFile.data(), stbtt_GetFontOffsetForIndex(b.fontFile.data(), 0))) {
    warning_ = fontPath + ": no readable font, texts are not drawn";
  } else {
    stbtt_pack_context pack;
    // Stride 0 means tightly packed rows; the 2 pixels of padding keep linear filtering from
    // picking up a neighbouring glyph.
    stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, kAtlasHeight, 0, 2, nullptr);
    stbtt_pack_range ranges[3] = {};
    // The macro makes the size count as the em, matching the scale used for ascent and descent
    // below.
    ranges[0].font_size = STBTT_POINT_SIZE(kBakeEm);
    ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
    ranges[0].num_chars = kAsciiCount;
    ranges[0].chardata_for_range = b.ascii.data();
    ranges[1] = ranges[0];
    ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
    ranges[1].num_chars = kLatinCount;
    ranges[1].chardata_for_range = b.latin.data();
    ranges[2] = ranges[0];
    ranges[2].first_unicode_codepoint_in_range = kNotesFirst;
    ranges[2].num_chars = kNotesCount;
    ranges[2].chardata_for_range = b.notes.data();
    hasFont_ = stbtt_PackFontRanges(&pack, b.fontFile.data(), 0, ranges, 3) != 0;
    stbtt_PackEnd(&pack);
    if (!hasFont_) warning_ = fontPath + ": the glyphs do not fit the atlas, texts are not drawn";
    int a = 0, d = 0, gap = 0;
    stbtt_GetFontVMetrics(&b.font, &a, &d, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&b.font, kBakeEm);
    ascent_ = static_cast<float>(a) * scale;
    descent_ = static_cast<float>(d) * scale;
  }
  // Made even without a font: the coverage is then all zero, and the zeroed glyph tables give zero
  // advances and empty quads.
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GlyphAtlas::~GlyphAtlas() { glDeleteTextures(1, &texture_); }

float GlyphAtlas::Advance(const std::string& text) const {
  float width = 0.0f;
  // The loop has no step of its own; NextCodePoint moves i past what it read.
  for (std::size_t i = 0; i < text.size();) {
    int index = 0;
    const stbtt_packedchar* glyphs = baked_->Glyph(NextCodePoint(text, i), &index);
    width += glyphs[index].xadvance;
  }
  return width;
}

void GlyphAtlas::ForEachGlyph(const std::string& text, const std::function<void(const GlyphQuad&)>& visit) const {
  float x = 0.0f, y = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    int index = 0;
    const stbtt_packedchar* glyphs = baked_->Glyph(NextCodePoint(text, i), &index);
    stbtt_aligned_quad q;
    // Moves x on by the glyph's advance; the final 0 keeps fractional positions, since the quads
    // get scaled later. A glyph reaching from the baseline to 50 above it has y0 = -50 and y1 = 0,
    // so it goes out as 0 to 50, with t1 at the bottom.
    stbtt_GetPackedQuad(glyphs, kAtlasWidth, kAtlasHeight, index, &x, &y, &q, 0);
    // The atlas counts y downward from the baseline; the screen counts it upward.
    visit({platform::Vec2(q.x0, -q.y1), platform::Vec2(q.x1, -q.y0), platform::Vec2(q.s0, q.t1),
           platform::Vec2(q.s1, q.t0)});
  }
}

}  // namespace presentation
