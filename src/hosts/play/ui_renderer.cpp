/*
 * Collects the scene's active images and texts as coloured triangles in one vertex list, then
 * sends them to OpenGL in a single draw call. The constructor sets up the vertex layout and bakes
 * the font into a one-channel atlas. Each Draw empties the list and walks the objects; AddImage
 * and AddText append to it through AddRect, text by way of AddRun, which turns UTF-8 into glyph
 * quads. Depth testing is off and nothing is sorted, so the order of the walk decides what covers
 * what.
 */
#include "hosts/play/ui_renderer.h"

#include <GLES3/gl3.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/play/gl_program.h"
#include "hosts/play/ui_canvas.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace hosts {

using platform::Vec2;
using platform::Vec3;
using Vec4 = glm::vec4;

namespace {

// Positions arrive in screen pixels with the origin at the bottom left. On a screen 1000 wide, x =
// 250 becomes 250 / 1000 * 2 - 1 = -0.5.
constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGlyph;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vGlyph;
void main() {
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vGlyph = aGlyph;
}
)";

// A glyph's coverage sits in the atlas's red channel; a rectangle ignores the atlas.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vGlyph;
uniform sampler2D uAtlas;
out vec4 outColor;
void main() {
  float coverage = mix(1.0, texture(uAtlas, vUv).r, vGlyph);
  outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// Glyphs are baked once at this em size [pixels] and scaled to each text's size.
constexpr float kBakeEm = 72.0f;
// Packing, the texture upload and the quad lookup must all use this same size, or the texture
// coordinates point at the wrong glyphs.
constexpr int kAtlasWidth = 2048, kAtlasHeight = 1024;
// Printable ASCII and Latin-1: enough for the names our levels give.
constexpr int kAsciiFirst = 32, kAsciiCount = 95;
// The two ranges cover 32 to 126 and 160 to 255; a code point outside them is drawn as '?'.
constexpr int kLatinFirst = 160, kLatinCount = 96;

// The outline around letters, as a share of the font size.
constexpr float kOutline = 0.055f;
constexpr Vec4 kInk{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kOutlineInk{0.08f, 0.09f, 0.12f, 0.85f};
// A frame a shade darker than the image itself gives bars and buttons an edge [pixels at the
// reference screen].
constexpr float kFrame = 4.0f;
constexpr float kFrameShade = 0.72f;
// Left-aligned text keeps this share of its image's width from the image's left edge.
constexpr float kLeftPadding = 0.05f;

// The constructor describes this layout to OpenGL: offsets follow the fields by themselves, but
// component counts and the float type are written out there and must change with them.
struct UiVertex {
  Vec2 position;
  Vec2 uv;
  Vec4 color;
  // 1 multiplies the alpha by the atlas's coverage, 0 leaves the colour as it is, so both kinds of
  // quad share one draw call.
  float glyph;
};

Vec4 ToVec4(platform::ColorF c) { return {c.r, c.g, c.b, c.a}; }

// The next code point of UTF-8 `text` from `i`; bad bytes read as '?'.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  // Needs i < text.size(). At least one byte is consumed on each call, which is what ends the
  // callers' loops.
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // A lead of 0x80 to 0xBF is a continuation byte with no start, so it gives -1 and reads as '?'.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'?';
  // The mask strips the length bits from the lead. For the bytes C3 A9, extra is 1 and the mask
  // 0x1F, leaving 3; then 3 << 6 | 0x29 gives 0xE9, 'é'.
  char32_t c = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is not consumed, so the next call reads it as a lead of its
    // own.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return U'?';
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

struct UiRenderer::Impl {
  GlProgram program{"ui", kVertex, kFragment};
  GLuint vao = 0, vbo = 0, atlas = 0;
  std::vector<UiVertex> vertices;

  std::string warning;
  // stbtt_fontinfo points into these bytes instead of copying them, so they must stay unchanged
  // while font is in use.
  std::vector<unsigned char> fontFile;
  stbtt_fontinfo font{};
  std::array<stbtt_packedchar, kAsciiCount> ascii{};
  std::array<stbtt_packedchar, kLatinCount> latin{};
  // Above and below the baseline at the baked size [pixels].
  float ascent = 0.0f, descent = 0.0f;
  bool hasFont = false;

  explicit Impl(const std::string& fontPath);
  ~Impl();
  void BakeFont(const std::string& fontPath);
  // Gives the start of a glyph table and, through index, the place in it, because
  // stbtt_GetPackedQuad takes the two separately.
  const stbtt_packedchar* Glyph(char32_t c, int* index) const;
  float Advance(const std::string& text) const;
  void AddRect(Vec2 min, Vec2 max, Vec4 color, Vec2 uvMin = Vec2(0), Vec2 uvMax = Vec2(0), float glyph = 0);
  void AddImage(const platform::Image& image, const UiCanvas& canvas);
  void AddText(const platform::Text& text, const UiCanvas& canvas);
  void AddRun(const std::string& text, Vec2 pen, float scale, Vec4 color);
  float LeftEdgeFor(const platform::Object& textObject, const UiCanvas& canvas, float fallback) const;
};

UiRenderer::Impl::Impl(const std::string& fontPath) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  // glVertexAttribPointer records the buffer bound at that moment in the vertex array, so both
  // must be bound before the attributes are described.
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(offsetof(UiVertex, glyph)));
  glBindVertexArray(0);
  BakeFont(fontPath);
}

UiRenderer::Impl::~Impl() {
  glDeleteTextures(1, &atlas);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

void UiRenderer::Impl::BakeFont(const std::string& fontPath) {
  // Starts at zero and is uploaded even when the font fails, so the atlas texture exists for the
  // image rectangles too.
  std::vector<unsigned char> coverage(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
  std::ifstream in(fontPath, std::ios::binary);
  fontFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The emptiness test comes first because stbtt_GetFontOffsetForIndex reads the data it is given.
  if (fontFile.empty() || !stbtt_InitFont(&font, fontFile.data(), stbtt_GetFontOffsetForIndex(fontFile.data(), 0))) {
    warning = fontPath + ": no readable font, texts are not drawn";
  } else {
    stbtt_pack_context pack;
    // The padding of 2 pixels keeps linear filtering from picking up a neighbouring glyph.
    stbtt_PackBegin(&pack, coverage.data(), kAtlasWidth, kAtlasHeight, 0, 2, nullptr);
    stbtt_pack_range ranges[2] = {};
    // STBTT_POINT_SIZE makes the size count by the em, to match stbtt_ScaleForMappingEmToPixels
    // below; a plain number would mean the ascent-to-descent height.
    ranges[0].font_size = STBTT_POINT_SIZE(kBakeEm);
    ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
    ranges[0].num_chars = kAsciiCount;
    ranges[0].chardata_for_range = ascii.data();
    ranges[1] = ranges[0];
    ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
    ranges[1].num_chars = kLatinCount;
    ranges[1].chardata_for_range = latin.data();
    hasFont = stbtt_PackFontRanges(&pack, fontFile.data(), 0, ranges, 2) != 0;
    stbtt_PackEnd(&pack);
    if (!hasFont) warning = fontPath + ": the glyphs do not fit the atlas, texts are not drawn";
    int a = 0, d = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &a, &d, &gap);
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, kBakeEm);
    ascent = static_cast<float>(a) * scale;
    // The descent is negative in stb_truetype, being below the baseline; AddText relies on that
    // sign when it centres the letters.
    descent = static_cast<float>(d) * scale;
  }
  glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasWidth, kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
  // The default minifying filter needs mipmaps, and none are made here, so it has to be replaced
  // for the texture to be usable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

const stbtt_packedchar* UiRenderer::Impl::Glyph(char32_t c, int* index) const {
  // 'A' (65) gives index 33 in the first table, and 'é' (233) gives index 73 in the second.
  if (c >= kAsciiFirst && c < kAsciiFirst + kAsciiCount) {
    *index = static_cast<int>(c - kAsciiFirst);
    return ascii.data();
  }
  if (c >= kLatinFirst && c < kLatinFirst + kLatinCount) {
    *index = static_cast<int>(c - kLatinFirst);
    return latin.data();
  }
  *index = '?' - kAsciiFirst;
  return ascii.data();
}

// Measures in baked pixels, with the same decoding and '?' fallback as AddRun, so a centred text's
// width agrees with what is drawn. The caller applies the scale.
float UiRenderer::Impl::Advance(const std::string& text) const {
  float width = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    int index = 0;
    const stbtt_packedchar* glyphs = Glyph(NextCodePoint(text, i), &index);
    width += glyphs[index].xadvance;
  }
  return width;
}

void UiRenderer::Impl::AddRect(Vec2 min, Vec2 max, Vec4 color, Vec2 uvMin, Vec2 uvMax, float glyph) {
  const UiVertex a{min, uvMin, color, glyph}, b{{max.x, min.y}, {uvMax.x, uvMin.y}, color, glyph},
      c{max, uvMax, color, glyph}, d{{min.x, max.y}, {uvMin.x, uvMax.y}, color, glyph};
  // Two triangles sharing the diagonal from a to c, six vertices in all, since the draw call uses
  // no index buffer.
  vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void UiRenderer::Impl::AddImage(const platform::Image& image, const UiCanvas& canvas) {
  const PixelRect r = canvas.RectOf(image);
  const Vec4 color = ToVec4(image.color());
  // The quarter limit keeps the inner rectangle from vanishing on thin bars: at scale 1, a bar 8
  // pixels high gets a frame of 2, leaving 4 inside.
  const float frame = std::min({kFrame * canvas.scale(), r.width * 0.25f, r.height * 0.25f});
  const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
  // The darker rectangle spans the whole image and must come first, as the inner one is drawn over
  // it and leaves only the edge showing.
  AddRect(min, max, Vec4(Vec3(color) * kFrameShade, color.a));
  AddRect(min + frame, max - frame, color);
}

// Draws `text` with its baseline starting at `pen` [screen pixels], glyphs scaled by `scale`.
void UiRenderer::Impl::AddRun(const std::string& text, Vec2 pen, float scale, Vec4 color) {
  // stbtt_GetPackedQuad advances x after each glyph in baked pixels; the scale is applied to the
  // quad's corners only, never to x itself.
  float x = 0.0f, y = 0.0f;
  for (std::size_t i = 0; i < text.size();) {
    int index = 0;
    const stbtt_packedchar* glyphs = Glyph(NextCodePoint(text, i), &index);
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(glyphs, kAtlasWidth, kAtlasHeight, index, &x, &y, &q, 0);
    // The atlas counts y downward from the baseline; the screen counts it upward.
    AddRect(pen + Vec2(q.x0, -q.y1) * scale, pen + Vec2(q.x1, -q.y0) * scale, color, Vec2(q.s0, q.t1),
            Vec2(q.s1, q.t0), 1.0f);
  }
}

float UiRenderer::Impl::LeftEdgeFor(const platform::Object& textObject, const UiCanvas& canvas,
                                    float fallback) const {
  // A left-aligned text starts inside the image it labels: on its own object, its parent's or
  // a sibling's (a board row holds its image and its text side by side).
  const platform::Image* image = textObject.GetComponent<platform::Image>();
  // The text's own image wins, then its parent's, then that of the first active sibling that has
  // one.
  if (const platform::Object* parent = textObject.parent(); !image && parent) {
    image = parent->GetComponent<platform::Image>();
    for (const platform::Object* sibling : parent->children())
      if (!image && sibling->activeSelf()) image = sibling->GetComponent<platform::Image>();
  }
  if (!image) return fallback;
  const PixelRect r = canvas.RectOf(*image);
  // An image with its left edge at 100 and a width of 400 starts its text at 120.
  return r.left + r.width * kLeftPadding;
}

void UiRenderer::Impl::AddText(const platform::Text& text, const UiCanvas& canvas) {
  if (!hasFont || text.text().empty()) return;
  const platform::Transform& t = text.object().transform();
  const Vec3 at = t.Position();
  // The height of the em in screen pixels. Below one pixel the text is skipped as unreadable.
  const float size = text.fontSize * t.LossyScale().y * canvas.scale();
  if (size < 1.0f) return;
  const float scale = size / kBakeEm;
  const Vec2 anchor = canvas.ToScreen(Vec2(at.x, at.y));
  const float width = Advance(text.text()) * scale;
  const float left = text.align == platform::TextAlign::Center
                         ? anchor.x - width * 0.5f
                         : LeftEdgeFor(text.object(), canvas, anchor.x);
  // Letters sit centred on the widget's height.
  const Vec2 pen(left, anchor.y - (ascent + descent) * 0.5f * scale);
  // A 40 pixel text gets an outline of 2.2 pixels; a 10 pixel one would get 0.55 and is raised to
  // 1.
  const float outline = std::max(1.0f, size * kOutline);
  // The outline is the same text drawn eight times, shifted in steps of 45 degrees (0.785398
  // radians). The white run follows so that it lies on top.
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * 0.785398f;
    AddRun(text.text(), pen + Vec2(std::cos(angle), std::sin(angle)) * outline, scale, kOutlineInk);
  }
  AddRun(text.text(), pen, scale, kInk);
}

UiRenderer::UiRenderer(const std::string& fontPath) : impl_(std::make_unique<Impl>(fontPath)) {}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
UiRenderer::~UiRenderer() = default;

const std::string& UiRenderer::warning() const { return impl_->warning; }

void UiRenderer::Draw(const platform::Engine& engine, const UiCanvas& canvas) {
  Impl& d = *impl_;
  d.vertices.clear();
  UiCanvas::VisitActive(engine, [&](const platform::Object& o) {
    // An object's image is added before its text, so the text lands on top.
    if (const auto* image = o.GetComponent<platform::Image>(); image && image->enabled()) d.AddImage(*image, canvas);
    if (const auto* text = o.GetComponent<platform::Text>(); text && text->enabled()) d.AddText(*text, canvas);
  });
  if (d.vertices.empty()) return;
  glViewport(0, 0, canvas.screenWidth(), canvas.screenHeight());
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  d.program.Use();
  glUniform2f(d.program.Uniform("uScreen"), static_cast<float>(canvas.screenWidth()),
              static_cast<float>(canvas.screenHeight()));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, d.atlas);
  // The sampler takes the number of the texture unit, here unit 0, not the texture's name.
  glUniform1i(d.program.Uniform("uAtlas"), 0);
  glBindVertexArray(d.vao);
  glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
  // The whole buffer is replaced on each draw, so its size follows the number of vertices.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(UiVertex)),
               d.vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.vertices.size()));
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace hosts
