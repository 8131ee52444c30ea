#pragma once
// Reading the UTF-8 of the game's texts one code point at a time, as the glyph atlas draws them
// and the layout measures them.
#include <cstddef>
#include <string>

namespace presentation {

/// The next code point of UTF-8 `text` from `i`, which it moves past it; bad bytes read as '?'.
inline char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'?';
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return U'?';
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace presentation
