#include "look/ui_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "look/gl_program.h"
#include "look/gl_renderer.h"
#include "look/glyph_atlas.h"
#include "look/painter_palette.h"
#include "look/palette.h"
#include "look/settings_screen.h"
#include "look/ui_canvas.h"
#include "look/view_frame.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace presentation {

using platform::Vec2;
using platform::Vec3;
using Vec4 = glm::vec4;

namespace {

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
layout(location = 4) in vec2 aLocal;
layout(location = 5) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vKind;
out vec2 vLocal;
out vec4 vShape;
void main() {
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vKind = aKind;
  vLocal = aLocal;
  vShape = aShape;
}
)";

// Three kinds of quad: a plain one, a glyph (its coverage in the atlas's red channel), and a
// rounded box (half size and corner radius in vShape, its edge softened over vShape.w pixels).
constexpr const char* kFragmentHead = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in float vKind;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 outColor;
)";

constexpr const char* kFragmentMain = R"(
void main() {
  float coverage = 1.0;
  if (vKind > 1.5) {
    float d = RoundedBoxDistance(abs(vLocal) - vShape.xy + vShape.z, vShape.z);
    coverage = 1.0 - smoothstep(-vShape.w, vShape.w, d);
  } else if (vKind > 0.5) {
    coverage = texture(uAtlas, vUv).r;
  }
  outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// The outline around letters, as a share of the font size, and never thinner than this, so
// that small letters stand on their own dark edge whatever the floor behind [pixels].
constexpr float kOutline = 0.07f;
constexpr float kThinnestOutline = 2.5f;
constexpr Vec4 kInk{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 kOutlineInk{0.08f, 0.09f, 0.14f, 0.9f};
// Left-aligned text keeps this share of its image's width from the image's left edge.
constexpr float kLeftPadding = 0.05f;
// The raised look of buttons, rows and bars: a darker lip below the face, and a soft shadow
// under both [pixels at the reference screen].
constexpr float kLip = 8.0f;
constexpr float kLipShade = 0.72f;
constexpr float kDropShadow = 12.0f;
// A standings bar's track hides most of the floor behind it, so that its text and its fill's
// end read on any paint.
constexpr float kTrackOpacity = 0.8f;
// The countdown turns this warm red for its last seconds.
constexpr Vec4 kUrgentInk{1.0f, 0.33f, 0.28f, 1.0f};
// Screens behind the result boards and the pause panel go this dark.
constexpr float kDim = 0.45f;
constexpr Vec4 kCard{0.09f, 0.1f, 0.16f, 0.78f};
// Names over rivals' heads, and the "KO" pops [pixels at the reference screen].
constexpr float kNameSize = 40.0f;
constexpr float kPopSize = 110.0f;
// Lines of a broken text stand this many times its size apart.
constexpr float kLineStep = 1.2f;
// The start screen's tips change this often [seconds].
constexpr float kTipSeconds = 3.5f;
// The finger's box on the reference screen is this tall: the finger is drawn at its scale
// [reference pixels].
constexpr float kFingerBoxHeight = 116.0f;

struct UiVertex {
  Vec2 position;
  Vec2 uv;
  Vec4 color;
  float kind;
  Vec2 local;
  Vec4 shape;
};

Vec4 Shade(Vec4 c, float f) { return Vec4(Vec3(c) * f, c.a); }

}  // namespace

float UiRenderer::OutlineWidth(float size) { return std::max(kThinnestOutline, size * kOutline); }

std::string UiRenderer::Ordinal(int place) {
  const int tens = place % 100, ones = place % 10;
  const char* suffix = (tens >= 11 && tens <= 13) ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(place) + suffix;
}

struct UiRenderer::Impl {
  GlProgram program{"ui", kVertex, (std::string(kFragmentHead) + kRoundedBoxDistance + kFragmentMain).c_str()};
  GLuint vao = 0, vbo = 0;
  std::vector<UiVertex> vertices;
  GlyphAtlas glyphs;

  // This frame's inputs.
  const UiCanvas* canvas = nullptr;
  const MatchSnapshot* snapshot = nullptr;
  const MatchLook* look = nullptr;
  platform::Mat4 viewProjection{1.0f};
  PixelRect frame;  // where the scene is drawn
  bool hasView = false;

  explicit Impl(const std::string& fontPath);
  ~Impl();

  // Shapes [screen pixels, y up].
  void AddQuad(const std::array<Vec2, 4>& corners, Vec4 color);
  void AddRect(Vec2 min, Vec2 max, Vec4 color, Vec2 uvMin = Vec2(0), Vec2 uvMax = Vec2(0), float kind = 0);
  void AddRounded(Vec2 min, Vec2 max, float radius, Vec4 color, float soft = 0.75f);
  void AddRaised(Vec2 min, Vec2 max, float radius, Vec4 face);
  void AddCircle(Vec2 centre, float radius, Vec4 color) { AddRounded(centre - radius, centre + radius, radius, color); }

  // Texts: the run of glyphs from a baseline, and a string placed by its middle or left edge.
  void AddRun(const std::string& text, Vec2 pen, float scale, Vec4 color);
  void AddString(const std::string& text, Vec2 anchor, float size, bool centred, Vec4 ink, Vec4 outline = kOutlineInk);
  float WidthOf(const std::string& text, float size) const { return glyphs.Advance(text) * size / GlyphAtlas::kBakeEm; }

  // Widgets.
  void AddImage(const platform::Image& image);
  void AddBar(const platform::Image& image, const BarLook& bar);
  void AddText(const platform::Text& text);
  float LeftEdgeFor(const platform::Object& textObject, float fallback) const;
  const BarLook* BarOf(const platform::Image& image) const;
  // A widget's colour as the colour mode draws it (a bar or a board row in a painter's).
  Vec4 ColorOf(const platform::Image& image) const {
    return ToVec4(PainterPalette::Of(snapshot->appearance.colors).Display(image.color()));
  }

  // The window's additions.
  bool Project(Vec3 world, Vec2* screen) const;
  void AddNameTags();
  void AddPops();
  void AddResultPanel();
  void AddStartExtras(const HudTexts& texts);
  void AddKnockOutCause();
  void AddConfetti();
  void AddOverlay(const OverlayState& overlay, const HudTexts& texts);
  void AddControl(Overlay::Control control, const std::string& label, Vec4 face);
  void AddSettingsScreen(const OverlayState& overlay);
  void AddGear(Vec2 centre, float radius);
  // Draws what was added since the last flush, inside `clip` where there is one.
  void Flush(const PixelRect* clip = nullptr);
};

UiRenderer::Impl::Impl(const std::string& fontPath) : glyphs(fontPath) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  auto attribute = [](GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offset));
  };
  attribute(0, 2, offsetof(UiVertex, position));
  attribute(1, 2, offsetof(UiVertex, uv));
  attribute(2, 4, offsetof(UiVertex, color));
  attribute(3, 1, offsetof(UiVertex, kind));
  attribute(4, 2, offsetof(UiVertex, local));
  attribute(5, 4, offsetof(UiVertex, shape));
  glBindVertexArray(0);
}

UiRenderer::Impl::~Impl() {
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

// --- Shapes ----------------------------------------------------------------------------------

void UiRenderer::Impl::AddQuad(const std::array<Vec2, 4>& c, Vec4 color) {
  auto v = [&](Vec2 p) { return UiVertex{p, Vec2(0), color, 0.0f, Vec2(0), Vec4(0)}; };
  vertices.insert(vertices.end(), {v(c[0]), v(c[1]), v(c[2]), v(c[0]), v(c[2]), v(c[3])});
}

void UiRenderer::Impl::AddRect(Vec2 min, Vec2 max, Vec4 color, Vec2 uvMin, Vec2 uvMax, float kind) {
  const UiVertex a{min, uvMin, color, kind, Vec2(0), Vec4(0)}, b{{max.x, min.y}, {uvMax.x, uvMin.y}, color, kind, Vec2(0), Vec4(0)},
      c{max, uvMax, color, kind, Vec2(0), Vec4(0)}, d{{min.x, max.y}, {uvMin.x, uvMax.y}, color, kind, Vec2(0), Vec4(0)};
  vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void UiRenderer::Impl::AddRounded(Vec2 min, Vec2 max, float radius, Vec4 color, float soft) {
  // The quad reaches past the box by the soft edge, so the fade is never cut off.
  const Vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  const Vec4 shape(half, radius, soft);
  const Vec2 reach = half + soft * 1.5f + 1.0f;
  auto v = [&](Vec2 corner) { return UiVertex{centre + corner * reach, Vec2(0), color, 2.0f, corner * reach, shape}; };
  const UiVertex a = v({-1, -1}), b = v({1, -1}), c = v({1, 1}), d = v({-1, 1});
  vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void UiRenderer::Impl::AddRaised(Vec2 min, Vec2 max, float radius, Vec4 face) {
  const float s = canvas->scale();
  const Vec2 lip(0.0f, kLip * s);
  AddRounded(min - lip - Vec2(0, kDropShadow * s * 0.4f), max - Vec2(0, kDropShadow * s * 0.4f), radius,
             Vec4(0, 0, 0, 0.28f * face.a), kDropShadow * s * 0.5f);
  AddRounded(min - lip, max - lip, radius, Shade(face, kLipShade));
  AddRounded(min, max, radius, face);
}

// --- Texts -----------------------------------------------------------------------------------

// Draws `text` with its baseline starting at `pen` [screen pixels], glyphs scaled by `scale`.
void UiRenderer::Impl::AddRun(const std::string& text, Vec2 pen, float scale, Vec4 color) {
  glyphs.ForEachGlyph(text, [&](const GlyphQuad& q) {
    AddRect(pen + q.min * scale, pen + q.max * scale, color, q.uvMin, q.uvMax, 1.0f);
  });
}

void UiRenderer::Impl::AddString(const std::string& text, Vec2 anchor, float size, bool centred, Vec4 ink,
                                 Vec4 outline) {
  if (!glyphs.hasFont() || text.empty() || size < 1.0f) return;
  const float scale = size / GlyphAtlas::kBakeEm;
  const float left = centred ? anchor.x - glyphs.Advance(text) * scale * 0.5f : anchor.x;
  // Letters sit centred on the anchor's height.
  const Vec2 pen(left, anchor.y - (glyphs.ascent() + glyphs.descent()) * 0.5f * scale);
  if (outline.a > 0.0f) {
    const float width = UiRenderer::OutlineWidth(size);
    for (int k = 0; k < 8; ++k) {
      const float angle = static_cast<float>(k) * 0.785398f;
      AddRun(text, pen + Vec2(std::cos(angle), std::sin(angle)) * width, scale, outline);
    }
  }
  AddRun(text, pen, scale, ink);
}

// --- Widgets ---------------------------------------------------------------------------------

const BarLook* UiRenderer::Impl::BarOf(const platform::Image& image) const {
  for (const BarLook& bar : snapshot->bars)
    if (bar.image == &image) return &bar;
  return nullptr;
}

void UiRenderer::Impl::AddImage(const platform::Image& image) {
  if (const BarLook* bar = BarOf(image)) {
    AddBar(image, *bar);
    return;
  }
  const PixelRect r = canvas->RectOf(image);
  const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
  const Vec4 color = ColorOf(image);
  // Controls are pills; rows and plain images have softly rounded corners.
  const bool control = image.object().GetComponent<platform::Button>() != nullptr;
  const float radius = control ? r.height * 0.5f : std::min(r.height * 0.5f, 22.0f * canvas->scale());
  AddRaised(min, max, radius, color);
}

void UiRenderer::Impl::AddBar(const platform::Image& image, const BarLook& bar) {
  // A dark track the width of the bar, and a fill in the painter's colour as long as its share
  // against the leader's; never shorter than round, so every painter's colour shows.
  const PixelRect r = canvas->RectOf(image);
  const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
  const float radius = r.height * 0.5f;
  AddRounded(min - Vec2(0, 3.0f * canvas->scale()), max, radius, Vec4(0.06f, 0.07f, 0.12f, kTrackOpacity));
  const float lead = snapshot->leaderShare > 0.0f ? std::clamp(bar.share / snapshot->leaderShare, 0.0f, 1.0f) : 0.0f;
  const float length = r.height + (r.width - r.height) * lead;
  const Vec4 color = ColorOf(image);
  AddRounded(min, Vec2(min.x + length, max.y), radius, color);
  // A gloss along the fill's upper half.
  AddRounded(Vec2(min.x + radius * 0.5f, min.y + r.height * 0.55f), Vec2(min.x + length - radius * 0.5f, max.y - r.height * 0.12f),
             r.height * 0.2f, Vec4(1, 1, 1, 0.18f));
  if (bar.rank > 0) {
    // The player's place, on a white badge at the bar's left end, wide enough for its text.
    const Places& places = canvas->places();
    const float size = places.rankSize > 0.0f ? places.rankSize : r.height * 0.48f;
    const float width = std::max(places.rankWidth, r.height * 1.12f);
    const Vec2 half(width * 0.5f, r.height * 0.56f);
    const Vec2 centre(min.x + half.x, min.y + r.height * 0.5f);
    AddRounded(centre - half, centre + half, half.y, Vec4(1, 1, 1, 1));
    AddString(UiRenderer::Ordinal(bar.rank), centre, size, true, kDark, Vec4(0));
  }
}

float UiRenderer::Impl::LeftEdgeFor(const platform::Object& textObject, float fallback) const {
  // A left-aligned text starts inside the image it labels: on its own object, its parent's or
  // a sibling's (a board row holds its image and its text side by side).
  const platform::Image* image = textObject.GetComponent<platform::Image>();
  if (const platform::Object* parent = textObject.parent(); !image && parent) {
    image = parent->GetComponent<platform::Image>();
    for (const platform::Object* sibling : parent->children())
      if (!image && sibling->activeSelf()) image = sibling->GetComponent<platform::Image>();
  }
  if (!image) return fallback;
  const PixelRect r = canvas->RectOf(*image);
  return r.left + r.width * kLeftPadding;
}

void UiRenderer::Impl::AddText(const platform::Text& text) {
  if (text.text().empty()) return;
  const platform::Transform& t = text.object().transform();
  const Vec3 at = t.Position();
  float size = text.fontSize * t.LossyScale().y * canvas->scale();
  Vec2 anchor = canvas->ToScreen(Vec2(at.x, at.y));
  bool placed = false, centred = text.align == platform::TextAlign::Center;
  if (const TextPlace* place = canvas->PlaceOf(text)) {
    size = place->size;
    anchor = place->anchor;
    centred = place->centred;
    placed = true;
  }
  Vec4 ink = kInk;
  if (&text == snapshot->timer) {
    size *= look->TimerPulse();
    if (look->TimerUrgent()) ink = kUrgentInk;
  }
  if (&text == snapshot->startHint) {
    // The hint breathes, so the eye finds it.
    size *= 1.0f + 0.05f * std::sin(look->clock() * 4.0f);
  }
  if (!centred && !placed) anchor.x = LeftEdgeFor(text.object(), anchor.x);
  const TextPlace* place = placed ? canvas->PlaceOf(text) : nullptr;
  if (!place || place->lines.empty()) {
    AddString(text.text(), anchor, size, centred, ink);
    return;
  }
  // Lines one under the other, as the layout broke them, round the anchor.
  const float step = size * kLineStep;
  float y = anchor.y + (static_cast<float>(place->lines.size()) - 1.0f) * step * 0.5f;
  for (const std::string& line : place->lines) {
    AddString(line, Vec2(anchor.x, y), size, centred, ink);
    y -= step;
  }
}

// --- The window's additions --------------------------------------------------------------------

bool UiRenderer::Impl::Project(Vec3 world, Vec2* screen) const {
  if (!hasView) return false;
  const Vec4 clip = viewProjection * Vec4(world, 1.0f);
  if (clip.w <= 0.01f) return false;
  const Vec2 ndc = Vec2(clip) / clip.w;
  if (std::abs(ndc.x) > 1.2f || std::abs(ndc.y) > 1.2f) return false;
  *screen = (ndc * 0.5f + 0.5f) * Vec2(static_cast<float>(canvas->screenWidth()), static_cast<float>(canvas->screenHeight()));
  // Beside a framed view lies the backdrop: what stands outside the game frame shows nothing.
  return screen->x >= frame.left && screen->x <= frame.left + frame.width;
}

void UiRenderer::Impl::AddNameTags() {
  // Each rival's name on a pill of its colour, just over its head.
  const float s = canvas->scale();
  const float size = canvas->TextPixels(kNameSize);
  for (const PainterLook& p : snapshot->painters) {
    if (p.player || p.knockedOut || p.name.empty()) continue;
    Vec2 at;
    if (!Project(p.head + Vec3(0.0f, 0.45f, 0.0f), &at)) continue;
    at.y += size * 0.6f;
    const float width = WidthOf(p.name, size) + size * 0.9f;
    const Vec2 half(width * 0.5f, size * 0.62f);
    const Vec4 color = ToVec4(p.color);
    AddRounded(at - half - Vec2(0, 3.0f * s), at + half - Vec2(0, 3.0f * s), half.y, Vec4(0, 0, 0, 0.25f), 3.0f * s);
    AddRounded(at - half, at + half, half.y, color);
    AddString(p.name, at, size, true, kInk, Vec4(Vec3(Shade(color, 0.45f)), 0.9f));
  }
}

void UiRenderer::Impl::AddPops() {
  for (const MatchLook::Pop& pop : look->pops()) {
    Vec2 at;
    if (!Project(pop.at, &at)) continue;
    const Vec4 rim = ToVec4(pop.color);
    const float size = kPopSize * canvas->scale() * pop.Scale();
    AddString(pop.text, at + Vec2(0, size * 0.5f), size, true, Vec4(1, 1, 1, pop.Opacity()),
              Vec4(Vec3(Shade(rim, 0.7f)), pop.Opacity()));
  }
}

void UiRenderer::Impl::AddResultPanel() {
  // The title and the board stand on a dark rounded card, where the layout put it.
  const float s = canvas->scale();
  const float radius = std::min(48.0f * s, 24.0f * std::max(canvas->point(), s));
  for (const PixelRect& card : canvas->places().cards) {
    const Vec2 min(card.left, card.bottom), max(card.left + card.width, card.bottom + card.height);
    AddRounded(min - Vec2(0, 10 * s), max - Vec2(0, 10 * s), radius, Vec4(0, 0, 0, 0.3f), 14.0f * s);
    AddRounded(min, max, radius, kCard);
  }
}

void UiRenderer::Impl::AddStartExtras(const HudTexts& texts) {
  // Under the hint, a finger drags to and fro along a fading trail of paint.
  const Places& places = canvas->places();
  const float s = places.finger.height / kFingerBoxHeight;
  const Vec2 centre(places.finger.left + places.finger.width * 0.5f, places.finger.bottom + places.finger.height * 0.5f);
  const float reach = places.finger.width * 0.5f - 40.0f * s;
  const float t = look->clock() * 1.6f;
  for (int k = 7; k >= 0; --k) {
    const float back = t - static_cast<float>(k) * 0.09f;
    const Vec2 at = centre + Vec2(std::sin(back) * reach, std::sin(back * 2.0f) * 18.0f * s);
    const float fade = 1.0f - static_cast<float>(k) / 8.0f;
    AddCircle(at, (12.0f + 10.0f * fade) * s, Vec4(1.0f, 1.0f, 1.0f, 0.55f * fade));
  }
  const Vec2 finger = centre + Vec2(std::sin(t) * reach, std::sin(t * 2.0f) * 18.0f * s);
  AddCircle(finger - Vec2(0, 6 * s), 40.0f * s, Vec4(0, 0, 0, 0.25f));
  AddCircle(finger, 40.0f * s, Vec4(1, 1, 1, 0.95f));
  AddCircle(finger, 24.0f * s, Vec4(0.13f, 0.46f, 1.0f, 1.0f));

  if (texts.tips.empty() || places.tipLines.size() != texts.tips.size()) return;
  const float phase = look->clock() / kTipSeconds;
  const auto index = static_cast<std::size_t>(phase) % texts.tips.size();
  const float within = phase - std::floor(phase);
  const float alpha = std::clamp(std::min(within, 1.0f - within) * kTipSeconds / 0.35f, 0.0f, 1.0f);
  // The tip's lines on a dark plate, in the middle of the room the layout kept for every tip.
  const std::vector<std::string>& lines = places.tipLines[index];
  const float size = places.tipSize, lineStep = size * kLineStep;
  float width = 0.0f;
  for (const std::string& line : lines) width = std::max(width, WidthOf(line, size));
  const Vec2 at(places.tip.left + places.tip.width * 0.5f, places.tip.bottom + places.tip.height * 0.5f);
  const Vec2 half(width * 0.5f + size * 0.6f, (static_cast<float>(lines.size()) * lineStep + size * 0.6f) * 0.5f);
  AddRounded(at - half, at + half, std::min(half.y, size * 0.9f), Vec4(kCard.r, kCard.g, kCard.b, 0.85f * alpha));
  float y = at.y + (static_cast<float>(lines.size()) - 1.0f) * lineStep * 0.5f;
  for (const std::string& line : lines) {
    AddString(line, Vec2(at.x, y), size, true, Vec4(1, 1, 1, alpha), Vec4(0));
    y -= lineStep;
  }
}

void UiRenderer::Impl::AddKnockOutCause() {
  const Places& places = canvas->places();
  if (snapshot->knockedOutBy.empty() || places.knockOutLines.empty()) return;
  const PainterLook* rival = nullptr;
  for (const PainterLook& p : snapshot->painters)
    if (!p.player && p.name == snapshot->knockedOutBy) rival = &p;
  const PixelRect r = places.knockOut;
  const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
  const Vec4 color = rival ? ToVec4(rival->color) : Vec4(0.9f, 0.3f, 0.3f, 1.0f);
  const float size = places.knockOutSize, lineStep = size * kLineStep;
  AddRaised(min, max, std::min(r.height * 0.5f, size * 0.85f), color);
  float y = (min.y + max.y) * 0.5f + (static_cast<float>(places.knockOutLines.size()) - 1.0f) * lineStep * 0.5f;
  for (const std::string& line : places.knockOutLines) {
    AddString(line, Vec2((min.x + max.x) * 0.5f, y), size, true, kInk, Vec4(Vec3(Shade(color, 0.45f)), 0.9f));
    y -= lineStep;
  }
}

void UiRenderer::Impl::AddConfetti() {
  if (look->confetti().empty()) return;
  // Confetti falls over the game frame alone, never in the surround beside it: what was added
  // before goes first, then the flakes inside the frame.
  Flush();
  const PixelRect area = hasView ? frame
                                 : PixelRect{0.0f, 0.0f, static_cast<float>(canvas->screenWidth()),
                                             static_cast<float>(canvas->screenHeight())};
  for (const MatchLook::Flake& f : look->confetti()) {
    const Vec2 at = Vec2(area.left, area.bottom) + f.position * Vec2(area.width, area.height);
    const float size = f.size * area.height;
    // A flake turns as it flutters: its width shrinks and grows.
    const Vec2 u = Vec2(std::cos(f.angle), std::sin(f.angle)) * size;
    const Vec2 v = Vec2(-u.y, u.x) * (0.55f * std::abs(std::cos(f.angle * 1.7f)) + 0.15f);
    AddQuad({at - u - v, at + u - v, at + u + v, at - u + v}, ToVec4(f.color));
  }
  Flush(&area);
}

void UiRenderer::Impl::AddControl(Overlay::Control control, const std::string& label, Vec4 face) {
  const PixelRect r = Overlay::RectOf(control, *canvas);
  const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
  AddRaised(min, max, r.height * 0.5f, face);
  if (!label.empty())
    AddString(label, (min + max) * 0.5f, r.height * Overlay::LabelShare(), true, kInk, Vec4(Vec3(Shade(face, 0.5f)), 0.9f));
}

void UiRenderer::Impl::AddOverlay(const OverlayState& overlay, const HudTexts& texts) {
  // The corner buttons' icons are drawn to their own size, in shares of a 110 px button.
  const Vec4 corner(0.12f, 0.13f, 0.2f, 0.7f);
  if (Overlay::Shown(Overlay::Control::Pause, overlay)) {
    AddControl(Overlay::Control::Pause, "", corner);
    const PixelRect r = Overlay::RectOf(Overlay::Control::Pause, *canvas);
    const float u = r.height / 110.0f;
    const Vec2 c(r.left + r.width * 0.5f, r.bottom + r.height * 0.5f);
    for (const float side : {-1.0f, 1.0f})
      AddRounded(c + Vec2(side * 14.0f * u - 7.0f * u, -24.0f * u), c + Vec2(side * 14.0f * u + 7.0f * u, 24.0f * u), 4.0f * u,
                 kInk);
  }
  {
    AddControl(Overlay::Control::Sound, "", corner);
    const PixelRect r = Overlay::RectOf(Overlay::Control::Sound, *canvas);
    const float u = r.height / 110.0f;
    const Vec2 c(r.left + r.width * 0.5f, r.bottom + r.height * 0.5f);
    AddString("\u266B", c + Vec2(0, 2.0f * u), r.height * 0.6f, true, Vec4(1, 1, 1, overlay.muted ? 0.45f : 1.0f), Vec4(0));
    if (overlay.muted) {
      // A slash across the notes: the sound is off.
      const Vec2 d = glm::normalize(Vec2(1.0f, 1.0f)) * r.height * 0.36f, v = Vec2(-d.y, d.x) * (5.0f * u / glm::length(d));
      AddQuad({c - d - v, c + d - v, c + d + v, c - d + v}, kUrgentInk);
    }
  }
  if (Overlay::Shown(Overlay::Control::Settings, overlay)) {
    AddControl(Overlay::Control::Settings, "", corner);
    const PixelRect r = Overlay::RectOf(Overlay::Control::Settings, *canvas);
    AddGear(Vec2(r.left + r.width * 0.5f, r.bottom + r.height * 0.5f), r.height * 0.3f);
  }
  if (overlay.settingsOpen) return AddSettingsScreen(overlay);
  if (!overlay.paused) return;
  const Vec2 screen(static_cast<float>(canvas->screenWidth()), static_cast<float>(canvas->screenHeight()));
  AddRect(Vec2(0), screen, Vec4(0, 0, 0, kDim + 0.1f));
  // The title stands over Resume, clear of it, and inside the safe area.
  const float size = canvas->TextPixels(110.0f);
  const PixelRect resume = Overlay::RectOf(Overlay::Control::Resume, *canvas), safe = canvas->safeArea();
  Vec2 title = canvas->ToScreen(Vec2(0.0f, 260.0f));
  title.y = std::max(title.y, resume.bottom + resume.height + size * 0.8f);
  title.y = std::min(title.y, safe.bottom + safe.height - size * 0.6f);
  AddString(texts.pausedTitle, title, size, true, kInk);
  AddControl(Overlay::Control::Resume, texts.resumeLabel, Vec4(0.2f, 0.75f, 0.4f, 1.0f));
  AddControl(Overlay::Control::Quit, texts.quitLabel, Vec4(0.92f, 0.36f, 0.36f, 1.0f));
  AddControl(Overlay::Control::PanelSettings, SettingsScreen::kTitle, Vec4(0.3f, 0.42f, 0.85f, 1.0f));
}

void UiRenderer::Impl::AddGear(Vec2 c, float radius) {
  // A cog: eight teeth round a ring, a hole in the middle.
  for (int k = 0; k < 8; ++k) {
    const float angle = static_cast<float>(k) * 0.785398f;
    const Vec2 u = Vec2(std::cos(angle), std::sin(angle)) * radius * 1.35f, v = Vec2(-u.y, u.x) * 0.2f;
    AddQuad({c - v, c + u - v, c + u + v, c + v}, kInk);
  }
  AddCircle(c, radius, kInk);
  AddCircle(c, radius * 0.45f, Vec4(0.12f, 0.13f, 0.2f, 1.0f));
}

void UiRenderer::Impl::AddSettingsScreen(const OverlayState& overlay) {
  // Over everything, darker than the pause panel: a title, a row per choice with its value on
  // a lighter pill at its right end, and Done.
  const Vec2 screen(static_cast<float>(canvas->screenWidth()), static_cast<float>(canvas->screenHeight()));
  AddRect(Vec2(0), screen, Vec4(0, 0, 0, kDim + 0.37f));
  AddString(SettingsScreen::kTitle, SettingsScreen::TitleAt(*canvas), canvas->TextPixels(100.0f), true, kInk);
  const Vec4 face(0.2f, 0.22f, 0.32f, 1.0f);
  for (const SettingsScreen::Row& row : SettingsScreen::Rows(overlay)) {
    const PixelRect r = Overlay::RectOf(row.control, *canvas);
    const Vec2 min(r.left, r.bottom), max(r.left + r.width, r.bottom + r.height);
    AddRaised(min, max, r.height * 0.5f, face);
    const SettingsScreen::RowParts parts = SettingsScreen::PartsOf(r, WidthOf(row.value, 1.0f));
    AddString(row.label, parts.labelAt, parts.textSize, false, kInk, Vec4(0));
    const Vec2 pillMin(parts.pill.left, parts.pill.bottom), pillMax(pillMin + Vec2(parts.pill.width, parts.pill.height));
    AddRounded(pillMin, pillMax, parts.pill.height * 0.5f, Vec4(0.93f, 0.94f, 0.97f, 1.0f));
    AddString(row.value, (pillMin + pillMax) * 0.5f, parts.textSize, true, kDark, Vec4(0));
  }
  AddControl(Overlay::Control::Done, SettingsScreen::kDone, Vec4(0.2f, 0.75f, 0.4f, 1.0f));
}

void UiRenderer::Impl::Flush(const PixelRect* clip) {
  if (vertices.empty()) return;
  glViewport(0, 0, canvas->screenWidth(), canvas->screenHeight());
  if (clip) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(clip->left), static_cast<GLint>(clip->bottom), static_cast<GLsizei>(clip->width),
              static_cast<GLsizei>(clip->height));
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program.Use();
  glUniform2f(program.Uniform("uScreen"), static_cast<float>(canvas->screenWidth()),
              static_cast<float>(canvas->screenHeight()));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, glyphs.texture());
  glUniform1i(program.Uniform("uAtlas"), 0);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  vertices.clear();
}

UiRenderer::UiRenderer(const std::string& fontPath) : impl_(std::make_unique<Impl>(fontPath)) {}

UiRenderer::~UiRenderer() = default;

bool UiRenderer::ProgramsLinked() const { return impl_->program.Linked(); }

void UiRenderer::FinishPrograms() const { impl_->program.Finish(); }

const std::string& UiRenderer::warning() const { return impl_->glyphs.warning(); }

void UiRenderer::Draw(platform::Engine& engine, const UiCanvas& canvas, const MatchSnapshot& snapshot,
                      const MatchLook& look, const OverlayState& overlay, const HudTexts& texts) {
  Impl& d = *impl_;
  d.vertices.clear();
  d.canvas = &canvas;
  d.snapshot = &snapshot;
  d.look = &look;
  d.hasView = false;
  if (const platform::Camera* camera = engine.render().mainCamera()) {
    const ViewFrame frame(camera->aspect, canvas.screenWidth(), canvas.screenHeight());
    d.viewProjection = frame.WindowViewProjection(*camera, look.Shake());
    d.frame = frame.rect();
    d.hasView = true;
  }
  // Over the arena first, under the HUD: names and pops belong to the play.
  if (snapshot.screen == MatchSnapshot::Screen::Play || snapshot.screen == MatchSnapshot::Screen::Start) d.AddNameTags();
  d.AddPops();
  // The match behind a result screen goes dim, under every widget of the screens.
  if (snapshot.resultPanel)
    d.AddRect(Vec2(0), Vec2(static_cast<float>(canvas.screenWidth()), static_cast<float>(canvas.screenHeight())),
              Vec4(0, 0, 0, kDim));
  // Over the dimmed match, under every widget: the HUD's texts stay readable through it.
  d.AddConfetti();
  UiCanvas::VisitActive(engine, [&](const platform::Object& o) {
    if (&o == snapshot.resultPanel) d.AddResultPanel();
    if (const auto* image = o.GetComponent<platform::Image>(); image && image->enabled()) d.AddImage(*image);
    if (const auto* text = o.GetComponent<platform::Text>(); text && text->enabled()) d.AddText(*text);
  });
  if (snapshot.startPanel && snapshot.startPanel->activeSelf()) d.AddStartExtras(texts);
  if (snapshot.resultPanel && snapshot.screen == MatchSnapshot::Screen::Lose) d.AddKnockOutCause();
  d.AddOverlay(overlay, texts);
  d.Flush();
}

}  // namespace presentation
