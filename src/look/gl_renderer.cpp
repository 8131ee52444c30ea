#include "look/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "look/gl_mesh.h"
#include "look/gl_program.h"
#include "look/painter_palette.h"
#include "look/palette.h"
#include "look/scene_shaders.h"
#include "look/view_frame.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/debug_lines.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace presentation {

using platform::Mat4;
using platform::Vec3;
using Mat3 = glm::mat3;
using Vec4 = glm::vec4;

namespace {

// Light from above, a little to the left and from the camera's side of the arena.
const Vec3 kLight = glm::normalize(Vec3(-0.35f, 1.0f, -0.55f));
// Shadows: how dark at their middle, how far they reach from the caster along the light (as a
// share of its height), how soft their edge is [world units], and how far above the ground they
// lie so the ground does not hide them.
constexpr float kShadowDarkness = 0.28f;
constexpr float kShadowLean = 0.3f;
constexpr float kShadowSoftness = 0.22f;
constexpr float kShadowLift = 0.012f;
// Small things (brushes) and flat ones (the floor, the ground around it) cast none [world units].
constexpr float kShadowSmallest = 0.45f;
constexpr float kShadowLowest = 0.25f;
// Characters: the dark line around them [world units] and the gloss on their upper side.
constexpr float kOutline = 0.055f;
constexpr float kGloss = 0.18f;
// The ring under the player's feet: its width [world units].
constexpr float kMarkerWidth = 0.13f;
// The white edge along the border of the player's own paint, into it [paint texels].
constexpr float kOwnEdgeTexels = 3.0f;
// Eyes on the front of every body, as shares of its size.
constexpr float kEyeHeight = 0.2f;   // above the body's middle, of its height
constexpr float kEyeApart = 0.36f;   // of its width
constexpr float kEyeSize = 0.3f;     // of its width
// Past the far edge of the arena the scene shows a soft sky.
constexpr Vec4 kSky{0.62f, 0.76f, 0.88f, 1.0f};

// --- Streamed points and lines ----------------------------------------------------------

struct FlatVertex {
  Vec3 position;
  Vec4 color;
  float size;
};

}  // namespace

struct GlRenderer::Impl {
  GlProgram plain{"lit", scene_shaders::kLitVertex, scene_shaders::LitFragment("").c_str()};
  GlProgram painted{"painted floor", scene_shaders::kLitVertex, scene_shaders::LitFragment("#define PAINTED 1\n").c_str()};
  GlProgram character{"character", scene_shaders::kLitVertex, scene_shaders::LitFragment("#define CHARACTER 1\n").c_str()};
  // The lit program in use; the next draws set its uniforms.
  const GlProgram* lit = &plain;
  Mat4 viewProjection{1.0f};
  GlProgram flat{"flat", scene_shaders::kFlatVertex, scene_shaders::kFlatFragment};
  GlProgram mark{"mark", scene_shaders::kMarkVertex, scene_shaders::MarkFragment().c_str()};
  GlMesh box = Upload(BoxData());
  GlMesh sphere = Upload(SphereData());
  GlMesh plane = Upload(PlaneData());
  // Capsules differ in proportion, so each size gets its own mesh [thousandths of a unit].
  std::map<std::array<int, 3>, GlMesh> capsules;
  GLuint markVao = 0, markVbo = 0;

  GLuint streamVao = 0, streamVbo = 0;
  std::vector<FlatVertex> stream;

  // The scene is drawn into a multisampled target and resolved onto the window, so edges of
  // walls and characters stay smooth; without multisampling it is drawn onto the window.
  GLuint target = 0, targetColor = 0, targetDepth = 0;
  // A resolve must land on a buffer of the very same format, which the window's may not be:
  // the samples resolve here first, then this copies onto the window.
  GLuint resolved = 0, resolvedColor = 0;
  int targetWidth = 0, targetHeight = 0;
  bool targetChecked = false;
  int largestSide = 0;  // the largest renderbuffer side the GL takes [pixels]
  int samples = 4;

  // The painted floor's GL copy, and which surface it copies.
  GLuint paint = 0;
  const platform::Texture* paintSource = nullptr;
  int paintWidth = 0, paintHeight = 0;
  std::uint64_t paintRevision = 0;
  // What the GL copy holds, in the surface's own colours. A stroke marks the box round it, and
  // painting over one's own paint changes nothing: comparing the marked columns against this
  // uploads just the rows that differ, and of them just the columns marked.
  std::vector<platform::Color32> uploaded;
  // The copy shows the painters' colours in this mode's palette (mapped here on the way).
  const PainterPalette* paintPalette = &PainterPalette::Of(ColorMode::Default);
  const PainterPalette* palette = paintPalette;  // this frame's
  std::vector<platform::Color32> mapped;
  Vec4 ownPaint{0.0f};

  // This frame's painters by their bodies' renderers: drawn in their colours, outlined.
  std::map<const platform::Renderer*, const PainterLook*> bodies;

  Impl();
  ~Impl();
  const GlMesh& CapsuleOf(Vec3 size);
  const GlMesh& MeshOf(const platform::Renderer& r, Mat4* model, Vec3 grow = Vec3(0.0f));
  // Makes the target for a `width` × `height` drawable, its completeness asked at the next bind;
  // false when the driver has no multisampling.
  bool AllocateTarget(int width, int height);
  bool BindTarget(int width, int height);
  void ResolveTarget(int width, int height);
  void UseLit(const GlProgram& program);
  void SetModel(const Mat4& model);
  void DrawRenderers(platform::Engine& engine);
  void DrawRenderer(platform::Renderer& renderer, Vec4 color, Vec3 grow = Vec3(0.0f), const Mat4& tilt = Mat4(1.0f));
  void DrawCharacters(const MatchSnapshot& snapshot, const MatchLook& look);
  void DrawEyes(const PainterLook& painter);
  void UploadPaint(platform::Texture& texture);
  void UploadChangedRows(const platform::RenderTexture& surface);
  // Sends the whole floor (`pixels`, in surface colours) in this frame's palette.
  void SendWhole(const platform::Color32* pixels);
  // Sends the box of `rows` rows from row `first` on and `columns` columns from `left` on, out
  // of whole rows of the floor from row `first` (`pixels`).
  void SendBox(int first, int rows, int left, int columns, const platform::Color32* pixels);
  // The `columns` texels from `left` of `rows` rows of `pixels` (whole rows of the floor), one
  // after another, in this frame's palette.
  const platform::Color32* Packed(const platform::Color32* pixels, int rows, int left, int columns);
  void BeginMarks(const Mat4& viewProjection);
  void DrawMark(Vec3 centre, platform::Vec2 axis, platform::Vec2 half, float radius, float soft, Vec4 color);
  void DrawRing(Vec3 centre, float radius, float width, Vec4 color);
  void DrawShadows(platform::Engine& engine, const Mat4& viewProjection);
  void DrawMarkers(const MatchSnapshot& snapshot, const MatchLook& look, const Mat4& viewProjection);
  void DrawParticles(platform::Engine& engine, const MatchLook& look, const Mat4& viewProjection, float pointScale);
  void DrawDebugLines(platform::Engine& engine, const Mat4& viewProjection);
  void DrawStream(GLenum mode, const Mat4& viewProjection, float pointScale, bool round);
};

GlRenderer::Impl::Impl() {
  glGenVertexArrays(1, &streamVao);
  glGenBuffers(1, &streamVbo);
  glBindVertexArray(streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                        reinterpret_cast<const void*>(offsetof(FlatVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                        reinterpret_cast<const void*>(offsetof(FlatVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                        reinterpret_cast<const void*>(offsetof(FlatVertex, size)));

  // One quad serves every mark on the ground.
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenVertexArrays(1, &markVao);
  glGenBuffers(1, &markVbo);
  glBindVertexArray(markVao);
  glBindBuffer(GL_ARRAY_BUFFER, markVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);

  glGenTextures(1, &paint);
  glBindTexture(GL_TEXTURE_2D, paint);
  // Texels are read one by one (the shader smooths their edges itself).
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GlRenderer::Impl::~Impl() {
  glDeleteFramebuffers(1, &resolved);
  glDeleteRenderbuffers(1, &resolvedColor);
  glDeleteFramebuffers(1, &target);
  glDeleteRenderbuffers(1, &targetColor);
  glDeleteRenderbuffers(1, &targetDepth);
  glDeleteTextures(1, &paint);
  glDeleteBuffers(1, &streamVbo);
  glDeleteVertexArrays(1, &streamVao);
  glDeleteBuffers(1, &markVbo);
  glDeleteVertexArrays(1, &markVao);
  for (auto& [key, mesh] : capsules) Release(mesh);
  Release(box);
  Release(sphere);
  Release(plane);
}

bool GlRenderer::Impl::AllocateTarget(int width, int height) {
  const bool fresh = !target;
  if (fresh) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples = std::min(samples, static_cast<int>(most));
    if (samples <= 1) return false;
    GLint side = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &side);
    largestSide = static_cast<int>(side);
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &targetColor);
    glGenRenderbuffers(1, &targetDepth);
    glGenFramebuffers(1, &resolved);
    glGenRenderbuffers(1, &resolvedColor);
  }
  targetWidth = width;
  targetHeight = height;
  // A target found complete stays complete at a new size the renderbuffers can hold: the same
  // formats, samples and attachments. Only a fresh target, or one past that size, is asked again
  // (the question waits for the GPU, so a step of the drawing's resolution does not ask it).
  if (fresh || width < 1 || height < 1 || width > largestSide || height > largestSide) targetChecked = false;
  glBindRenderbuffer(GL_RENDERBUFFER, targetColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  if (!fresh) return true;
  // New storage for a renderbuffer keeps it attached where it is: attached once.
  glBindFramebuffer(GL_FRAMEBUFFER, resolved);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

bool GlRenderer::Impl::BindTarget(int width, int height) {
  if (samples <= 1) return false;
  if ((!target || width != targetWidth || height != targetHeight) && !AllocateTarget(width, height)) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (targetChecked) return true;
  // Asking whether the target is complete waits for the driver to have made it: made ahead of
  // the first draw (PrepareTarget), it is there by then.
  targetChecked = true;
  glBindFramebuffer(GL_FRAMEBUFFER, resolved);
  const bool resolvedComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (resolvedComplete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  samples = 0;
  return false;
}

void GlRenderer::Impl::ResolveTarget(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const GlMesh& GlRenderer::Impl::CapsuleOf(Vec3 size) {
  const std::array<int, 3> key{static_cast<int>(std::lround(size.x * 1000.0f)),
                               static_cast<int>(std::lround(size.y * 1000.0f)),
                               static_cast<int>(std::lround(size.z * 1000.0f))};
  auto it = capsules.find(key);
  if (it == capsules.end()) it = capsules.emplace(key, Upload(CapsuleData(size))).first;
  return it->second;
}

void GlRenderer::Impl::UploadPaint(platform::Texture& texture) {
  auto* surface = dynamic_cast<platform::RenderTexture*>(&texture);
  const bool fresh = &texture != paintSource || texture.width() != paintWidth ||
                     texture.height() != paintHeight || palette != paintPalette;
  glBindTexture(GL_TEXTURE_2D, paint);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (fresh) {
    paintSource = &texture;
    paintPalette = palette;
    paintWidth = texture.width();
    paintHeight = texture.height();
    uploaded.clear();
    uploaded.reserve(static_cast<std::size_t>(paintWidth) * static_cast<std::size_t>(paintHeight));
    for (int y = 0; y < paintHeight; ++y)
      for (int x = 0; x < paintWidth; ++x) uploaded.push_back(texture.GetPixel(x, y));
    SendWhole(uploaded.data());
    if (surface) {
      surface->ClearChangedRows();
      paintRevision = surface->revision();
    }
    return;
  }
  if (!surface || surface->revision() == paintRevision) return;
  UploadChangedRows(*surface);
  surface->ClearChangedRows();
  paintRevision = surface->revision();
}

void GlRenderer::Impl::UploadChangedRows(const platform::RenderTexture& surface) {
  const std::size_t row = static_cast<std::size_t>(paintWidth);
  const platform::Color32* now = surface.pixels().data();
  // Row y's marked columns, where they differ from what was sent.
  auto differs = [&](int y, int* begin, int* end) {
    if (!surface.ChangedColumns(y, begin, end)) return false;
    const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(*begin);
    return !platform::SameTexels(now + at, uploaded.data() + at, static_cast<std::size_t>(*end - *begin));
  };
  const int last = surface.changedRowEnd();
  int begin = 0, end = 0;
  for (int y = surface.changedRowBegin(); y < last;) {
    if (!differs(y, &begin, &end)) {
      ++y;
      continue;
    }
    // A run of differing rows goes up as one box, as wide as all their marked columns.
    const int first = y;
    int left = begin, right = end;
    do {
      const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(begin);
      platform::CopyTexels(uploaded.data() + at, now + at, static_cast<std::size_t>(end - begin));
      left = std::min(left, begin);
      right = std::max(right, end);
      ++y;
    } while (y < last && differs(y, &begin, &end));
    SendBox(first, y - first, left, right - left, now + static_cast<std::size_t>(first) * row);
  }
}

void GlRenderer::Impl::SendWhole(const platform::Color32* pixels) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, paintWidth, paintHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               Packed(pixels, paintHeight, 0, paintWidth));
}

void GlRenderer::Impl::SendBox(int first, int rows, int left, int columns, const platform::Color32* pixels) {
  glTexSubImage2D(GL_TEXTURE_2D, 0, left, first, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                  Packed(pixels, rows, left, columns));
}

const platform::Color32* GlRenderer::Impl::Packed(const platform::Color32* pixels, int rows, int left, int columns) {
  const bool identity = palette->identity();
  if (identity && left == 0 && columns == paintWidth) return pixels;
  const std::size_t width = static_cast<std::size_t>(columns);
  mapped.resize(width * static_cast<std::size_t>(rows));
  if (identity) {
    for (int y = 0; y < rows; ++y)
      platform::CopyTexels(mapped.data() + static_cast<std::size_t>(y) * width,
                           pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(paintWidth) +
                               static_cast<std::size_t>(left),
                           width);
    return mapped.data();
  }
  // Runs of one colour are the rule on the floor: the last colour mapped is kept.
  platform::Color32 from = pixels[left], to = palette->Display(from);
  std::size_t k = 0;
  for (int y = 0; y < rows; ++y) {
    const platform::Color32* source =
        pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(paintWidth) + static_cast<std::size_t>(left);
    for (std::size_t x = 0; x < width; ++x, ++k) {
      const platform::Color32 c = source[x];
      if (c.r != from.r || c.g != from.g || c.b != from.b || c.a != from.a) {
        from = c;
        to = palette->Display(c);
      }
      mapped[k] = to;
    }
  }
  return mapped.data();
}

const GlMesh& GlRenderer::Impl::MeshOf(const platform::Renderer& r, Mat4* model, Vec3 grow) {
  const Mat4 world = r.object().transform().LocalToWorld();
  *model = glm::translate(world, r.center);
  switch (r.shape) {
    case platform::Renderer::Shape::Box:
      *model = glm::scale(*model, glm::max(r.size + grow, Vec3(1e-4f)));
      return box;
    case platform::Renderer::Shape::Sphere:
      *model = glm::scale(*model, glm::max(r.size + grow, Vec3(1e-4f)));
      return sphere;
    case platform::Renderer::Shape::Plane:
      *model = glm::scale(*model, glm::max(Vec3(r.size.x, 1.0f, r.size.z), Vec3(1e-4f)));
      return plane;
    case platform::Renderer::Shape::Capsule:
      return CapsuleOf(r.size + grow);
  }
  return box;
}

void GlRenderer::Impl::UseLit(const GlProgram& program) {
  lit = &program;
  program.Use();
  glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(program.Uniform("uLight"), 1, glm::value_ptr(kLight));
  glUniform1f(program.Uniform("uLightGain"), 1.0f / (0.5f + 0.5f * kLight.y));
}

void GlRenderer::Impl::SetModel(const Mat4& model) {
  glUniformMatrix4fv(lit->Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(model));
  const Mat3 normalMatrix = glm::inverseTranspose(Mat3(model));
  glUniformMatrix3fv(lit->Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
}

void GlRenderer::Impl::DrawRenderer(platform::Renderer& r, Vec4 color, Vec3 grow, const Mat4& tilt) {
  Mat4 model;
  const GlMesh& mesh = MeshOf(r, &model, grow);
  model = tilt * model;
  SetModel(model);
  glUniform4fv(lit->Uniform("uColor"), 1, glm::value_ptr(color));
  if (lit == &painted) {
    // The surface lies over the floor's world box, texel (0, 0) at its smallest x and z.
    UploadPaint(*r.material().mainTexture);
    const platform::Bounds bounds = r.WorldBounds();
    const Vec3 min = bounds.min(), size = glm::max(bounds.size(), Vec3(1e-4f));
    glUniform4f(lit->Uniform("uPaintArea"), min.x, min.z, 1.0f / size.x, 1.0f / size.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, paint);
    glUniform1i(lit->Uniform("uPaint"), 0);
    glUniform4fv(lit->Uniform("uOwnPaint"), 1, glm::value_ptr(ownPaint));
    glUniform1f(lit->Uniform("uOwnEdge"), ownPaint.a > 0.0f ? kOwnEdgeTexels : 0.0f);
  }
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
}

namespace {
bool Shown(const platform::Renderer& r) { return r.enabled() && r.object().ActiveInHierarchy(); }
}  // namespace

void GlRenderer::Impl::DrawRenderers(platform::Engine& engine) {
  // What the camera cannot see is not sent to the driver at all. The painted floor has its own
  // program; flat planes (the fog far below) go last: hidden behind the ground, most of their
  // pixels stop at the depth test.
  enum class Pass { Solid, Painted, Planes };
  for (const Pass pass : {Pass::Solid, Pass::Painted, Pass::Planes}) {
    UseLit(pass == Pass::Painted ? painted : plain);
    for (platform::Renderer* r : engine.render().renderers()) {
      const Pass own = r->material().mainTexture ? Pass::Painted
                       : r->shape == platform::Renderer::Shape::Plane ? Pass::Planes
                                                                        : Pass::Solid;
      // A painter's brush wears its painter's colour in the mode's palette.
      if (own == pass && Shown(*r) && !bodies.contains(r) && r->IsVisible())
        DrawRenderer(*r, ToVec4(palette->Display(r->material().color)));
    }
  }
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawEyes(const PainterLook& painter) {
  const platform::Transform& t = painter.body->object().transform();
  const platform::Quat rotation = t.Rotation();
  const Vec3 forward = rotation * platform::kWorldForward, right = rotation * platform::kWorldRight,
             up = rotation * platform::kWorldUp;
  const float width = std::min(painter.body->size.x, painter.body->size.z);
  const float height = painter.body->size.y;
  const Vec3 middle = t.Position() + rotation * painter.body->center;
  glUniform4f(lit->Uniform("uColor"), 1.0f, 1.0f, 1.0f, 1.0f);
  glUniform4f(lit->Uniform("uEye"), forward.x, forward.y, forward.z, 0.55f);
  glBindVertexArray(sphere.vao);
  for (const float side : {-1.0f, 1.0f}) {
    const Vec3 at = middle + up * (height * kEyeHeight) + forward * (width * 0.42f) +
                    right * (side * width * kEyeApart * 0.5f);
    const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), at) * glm::mat4_cast(rotation), Vec3(width * kEyeSize));
    SetModel(model);
    glDrawElements(GL_TRIANGLES, sphere.indexCount, GL_UNSIGNED_SHORT, nullptr);
  }
  glUniform4f(lit->Uniform("uEye"), 0.0f, 0.0f, 0.0f, 2.0f);
}

namespace {
// The knocked-out player falls flat on its back, turning about its feet: drawn so, while the
// body itself stays where the game has it.
Mat4 FallOf(const PainterLook& p, float fall) {
  if (!p.player || fall <= 0.0f) return Mat4(1.0f);
  const platform::Quat rotation = p.body->object().transform().Rotation();
  const Vec3 right = rotation * platform::kWorldRight;
  const Vec3 pivot = p.feet;
  return glm::translate(Mat4(1.0f), pivot) * glm::rotate(Mat4(1.0f), -glm::radians(88.0f) * fall, right) *
         glm::translate(Mat4(1.0f), -pivot);
}
}  // namespace

void GlRenderer::Impl::DrawCharacters(const MatchSnapshot& snapshot, const MatchLook& look) {
  // First each body's outline: the body grown a little, in a dark ink, left out of the depth
  // buffer so the body itself covers all but its rim.
  UseLit(plain);
  glDepthMask(GL_FALSE);
  for (const PainterLook& p : snapshot.painters)
    if (p.body && Shown(*p.body) && p.body->IsVisible())
      DrawRenderer(const_cast<platform::Renderer&>(*p.body), kDark, Vec3(2.0f * kOutline),
                   FallOf(p, look.PlayerFall()));
  glDepthMask(GL_TRUE);
  UseLit(character);
  glUniform1f(lit->Uniform("uGloss"), kGloss);
  glUniform4fv(lit->Uniform("uPupil"), 1, glm::value_ptr(kDark));
  glUniform4f(lit->Uniform("uEye"), 0.0f, 0.0f, 0.0f, 2.0f);  // no pupils on a body
  for (const PainterLook& p : snapshot.painters) {
    if (!p.body || !Shown(*p.body) || !p.body->IsVisible()) continue;
    Vec4 color = ToVec4(p.color);
    if (p.player) color = glm::mix(color, Vec4(1.0f), look.PlayerFlash());
    DrawRenderer(const_cast<platform::Renderer&>(*p.body), color, Vec3(0.0f), FallOf(p, look.PlayerFall()));
    if (!p.knockedOut) DrawEyes(p);
  }
  glBindVertexArray(0);
}

void GlRenderer::Impl::BeginMarks(const Mat4& viewProjection) {
  mark.Use();
  glUniformMatrix4fv(mark.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glBindVertexArray(markVao);
}

void GlRenderer::Impl::DrawMark(Vec3 centre, platform::Vec2 axis, platform::Vec2 half, float radius, float soft,
                                Vec4 color) {
  const platform::Vec2 extent = half + radius + soft * 1.5f;
  glUniform3fv(mark.Uniform("uCentre"), 1, glm::value_ptr(centre));
  glUniform2fv(mark.Uniform("uAxis"), 1, glm::value_ptr(axis));
  glUniform2fv(mark.Uniform("uExtent"), 1, glm::value_ptr(extent));
  glUniform2fv(mark.Uniform("uHalf"), 1, glm::value_ptr(half));
  glUniform1f(mark.Uniform("uRadius"), radius);
  glUniform1f(mark.Uniform("uSoft"), soft);
  glUniform1f(mark.Uniform("uRing"), 0.0f);
  glUniform4fv(mark.Uniform("uColor"), 1, glm::value_ptr(color));
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void GlRenderer::Impl::DrawRing(Vec3 centre, float radius, float width, Vec4 color) {
  const float reach = radius + width + 0.05f;
  glUniform3fv(mark.Uniform("uCentre"), 1, glm::value_ptr(centre));
  glUniform2f(mark.Uniform("uAxis"), 1.0f, 0.0f);
  glUniform2f(mark.Uniform("uExtent"), reach, reach);
  glUniform1f(mark.Uniform("uRadius"), radius);
  glUniform1f(mark.Uniform("uRing"), width);
  glUniform4fv(mark.Uniform("uColor"), 1, glm::value_ptr(color));
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

void GlRenderer::Impl::DrawShadows(platform::Engine& engine, const Mat4& viewProjection) {
  // Each thing standing on the ground casts a soft shadow a little away from the light: a
  // rounded box under boxes, a disc under round things and characters.
  BeginMarks(viewProjection);
  glDepthMask(GL_FALSE);
  const platform::Vec2 lean = -platform::Vec2(kLight.x, kLight.z) / kLight.y * kShadowLean;
  for (const platform::Renderer* r : engine.render().renderers()) {
    if (!Shown(*r) || r->material().mainTexture || r->shape == platform::Renderer::Shape::Plane) continue;
    const platform::Bounds b = r->WorldBounds();
    const float height = b.max().y - std::max(b.min().y, 0.0f);
    if (b.max().y < kShadowLowest || std::max(b.size().x, b.size().z) < kShadowSmallest) continue;
    if (!r->IsVisible() && b.max().y < 3.0f) continue;
    const Vec3 centre(b.center.x + lean.x * height, std::max(b.min().y, -0.02f) + kShadowLift,
                      b.center.z + lean.y * height);
    const Vec4 shade(0.0f, 0.0f, 0.0f, kShadowDarkness);
    if (r->shape == platform::Renderer::Shape::Box) {
      const Vec3 x = r->object().transform().Rotation() * platform::kWorldRight;
      platform::Vec2 axis(x.x, x.z);
      if (glm::length(axis) < 1e-3f) continue;
      axis = glm::normalize(axis);
      const Vec3 scale = r->object().transform().LossyScale();
      const platform::Vec2 half(r->size.x * scale.x * 0.5f, r->size.z * scale.z * 0.5f);
      DrawMark(centre, axis, half, 0.05f, kShadowSoftness, shade);
    } else {
      const float radius = std::max(b.size().x, b.size().z) * 0.45f;
      DrawMark(centre, platform::Vec2(1, 0), platform::Vec2(0.0f), radius, kShadowSoftness, shade);
    }
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawMarkers(const MatchSnapshot& snapshot, const MatchLook& look, const Mat4& viewProjection) {
  BeginMarks(viewProjection);
  glDepthMask(GL_FALSE);
  // "You": a white ring round the player's feet, with a rim of its colour, breathing gently;
  // it stays in the paint while the player hides there.
  if (const PainterLook* you = snapshot.player(); you && !you->knockedOut) {
    const float breath = 1.0f + 0.06f * std::sin(look.clock() * 6.0f);
    const Vec3 at = you->feet + Vec3(0.0f, 0.015f, 0.0f);
    DrawRing(at, kMarkerRadius * breath + kMarkerWidth, kMarkerWidth * 0.9f, Vec4(Vec3(ToVec4(you->color)) * 0.6f, 0.9f));
    DrawRing(at, kMarkerRadius * breath, kMarkerWidth, Vec4(1.0f, 1.0f, 1.0f, 0.95f));
  }
  for (const MatchLook::Ring& ring : look.rings()) {
    const Vec4 color = ToVec4(ring.color);
    DrawRing(ring.centre, ring.Radius(), ring.width, Vec4(Vec3(color), color.a * ring.Strength()));
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawStream(GLenum mode, const Mat4& viewProjection, float pointScale, bool round) {
  if (stream.empty()) return;
  flat.Use();
  glUniformMatrix4fv(flat.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1f(flat.Uniform("uPointScale"), pointScale);
  glUniform1i(flat.Uniform("uRound"), round ? 1 : 0);
  glBindVertexArray(streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size() * sizeof(FlatVertex)),
               stream.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(stream.size()));
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawParticles(platform::Engine& engine, const MatchLook& look, const Mat4& viewProjection,
                                     float pointScale) {
  stream.clear();
  for (platform::Component* c : engine.components()) {
    const auto* system = dynamic_cast<const platform::ParticleSystem*>(c);
    if (!system || !system->IsActiveAndEnabled()) continue;
    const Vec4 color = ToVec4(palette->Display(system->settings.color));
    for (const platform::Particle& p : system->particles()) {
      // A drop fades as it lives out its life.
      const float left = 1.0f - p.age / std::max(p.lifetime, 1e-4f);
      stream.push_back({p.position, Vec4(Vec3(color), color.a * (0.4f + 0.6f * left)), p.size * 1.3f});
    }
  }
  for (const MatchLook::Drop& d : look.drops()) {
    const float left = 1.0f - d.age / std::max(d.life, 1e-4f);
    stream.push_back({d.position, Vec4(Vec3(ToVec4(d.color)), std::min(1.0f, left * 2.5f)), d.size});
  }
  glDepthMask(GL_FALSE);
  DrawStream(GL_POINTS, viewProjection, pointScale, true);
  glDepthMask(GL_TRUE);
}

void GlRenderer::Impl::DrawDebugLines(platform::Engine& engine, const Mat4& viewProjection) {
  platform::DebugLines& lines = engine.render().debugLines;
  stream.clear();
  for (const platform::DebugLine& l : lines.lines()) {
    stream.push_back({l.from, ToVec4(l.color), 0.0f});
    stream.push_back({l.to, ToVec4(l.color), 0.0f});
  }
  lines.Clear();
  // Gizmos show through walls: they say what a rival sees, not what stands in the way.
  glDisable(GL_DEPTH_TEST);
  DrawStream(GL_LINES, viewProjection, 0.0f, false);
  glEnable(GL_DEPTH_TEST);
}

GlRenderer::GlRenderer(bool multisample) : impl_(std::make_unique<Impl>()) {
  if (!multisample) impl_->samples = 0;
}

bool GlRenderer::DrawsInSoftware() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "";
  for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (renderer.find(software) != std::string::npos) return true;
  return false;
}

GlRenderer::~GlRenderer() = default;

void GlRenderer::PrepareTarget(int width, int height) {
  if (impl_->samples > 1 && (!impl_->target || width != impl_->targetWidth || height != impl_->targetHeight))
    impl_->AllocateTarget(width, height);
}

bool GlRenderer::ProgramsLinked() const {
  const Impl& d = *impl_;
  return d.plain.Linked() && d.painted.Linked() && d.character.Linked() && d.flat.Linked() && d.mark.Linked();
}

void GlRenderer::FinishPrograms() const {
  const Impl& d = *impl_;
  for (const GlProgram* program : {&d.plain, &d.painted, &d.character, &d.flat, &d.mark}) program->Finish();
}

platform::ColorF GlRenderer::SkyColor() { return {kSky.r, kSky.g, kSky.b, kSky.a}; }

void GlRenderer::Draw(platform::Engine& engine, const MatchSnapshot& snapshot, const MatchLook& look, int width,
                      int height, bool debugLines) {
  const bool multisampled = impl_->BindTarget(width, height);
  glViewport(0, 0, width, height);
  glClearColor(kSky.r, kSky.g, kSky.b, kSky.a);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (const platform::Camera* camera = engine.render().mainCamera()) {
    // The sky's colour fills the window; the scene goes where the view frame puts it.
    const ViewFrame frame(camera->aspect, width, height);
    glViewport(frame.left(), frame.bottom(), frame.width(), frame.height());
    // The viewport bounds the triangles; the scissor also the points (sprays, splashes), which
    // reach past it by their size.
    glEnable(GL_SCISSOR_TEST);
    glScissor(frame.left(), frame.bottom(), frame.width(), frame.height());
    DrawFrom(*camera, engine, snapshot, look, frame.width(), frame.height(), debugLines);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
  }
  if (multisampled) impl_->ResolveTarget(width, height);
}

Mat4 GlRenderer::ViewProjection(const platform::Camera& camera, platform::Vec2 shake, int width, int height) {
  // Our cameras look along their object's +z with +x to the right: in GL's eye space that is
  // -z ahead, so the view mirrors z (triangles wind the other way, hence no culling). A shake
  // moves the eye across the screen for the drawing only; the camera itself stays put.
  const platform::Transform& t = camera.object().transform();
  const platform::Quat rotation = t.Rotation();
  const Vec3 right = rotation * platform::kWorldRight, up = rotation * platform::kWorldUp,
             forward = rotation * platform::kWorldForward;
  const Vec3 eye = t.Position() + right * shake.x + up * shake.y;
  Mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -forward[i];
  }
  view[3] = Vec4(-glm::dot(right, eye), -glm::dot(up, eye), glm::dot(forward, eye), 1.0f);
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const Mat4 projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, camera.nearPlane, camera.farPlane);
  return projection * view;
}

void GlRenderer::DrawFrom(const platform::Camera& camera, platform::Engine& engine, const MatchSnapshot& snapshot,
                          const MatchLook& look, int width, int height, bool debugLines) {
  Impl& d = *impl_;
  const Mat4 viewProjection = ViewProjection(camera, look.Shake(), width, height);
  // A point of diameter 1 at depth 1 covers this many pixels.
  const float pointScale = static_cast<float>(height) / (2.0f * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
  d.bodies.clear();
  for (const PainterLook& p : snapshot.painters)
    if (p.body) d.bodies[p.body] = &p;
  d.palette = &PainterPalette::Of(snapshot.appearance.colors);
  // No edge before there is a player (its paint unknown).
  d.ownPaint = snapshot.player() ? ToVec4(snapshot.playerPaint) : Vec4(0.0f);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  d.viewProjection = viewProjection;
  d.DrawRenderers(engine);
  d.DrawShadows(engine, viewProjection);
  d.DrawMarkers(snapshot, look, viewProjection);
  d.DrawCharacters(snapshot, look);
  d.DrawParticles(engine, look, viewProjection, pointScale);
  if (debugLines) d.DrawDebugLines(engine, viewProjection);
}

}  // namespace presentation
