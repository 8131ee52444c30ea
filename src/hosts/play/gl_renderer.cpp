/*
 * Each frame Draw binds a multisampled target or keeps the window, clears it, and hands the main
 * camera to DrawFrom, which builds the view-projection and runs the passes: lit shapes, shadows,
 * particles, then debug lines if asked. The order matters, because the later passes blend over the
 * earlier ones, and shadows and particles test against the depth the shapes wrote. Shapes and
 * shadows use the lit program and indexed meshes built on the CPU; particles and lines refill one
 * shared vertex list that goes through the flat program. Multisampled frames end with
 * ResolveTarget. Passes that change depth state must restore it, since the next pass and the next
 * frame's clear rely on it.
 */
#include "hosts/play/gl_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "hosts/play/gl_program.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/fx/particle_system.h"
#include "platform/render/camera.h"
#include "platform/render/debug_lines.h"
#include "platform/render/render_texture.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"

namespace hosts {

using platform::Mat4;
using platform::Vec3;
using Mat3 = glm::mat3;
using Vec4 = glm::vec4;

namespace {

// --- Shaders ----------------------------------------------------------------------------

constexpr const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProjection * world;
}
)";

// Upward faces come out in their exact colour, so the painted floor shows each painter's
// colour as the standings count it; walls and sides are shaded by how they face the light.
constexpr const char* kLitFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform float uLightGain;
uniform bool uPainted;
uniform vec4 uPaintArea;
uniform sampler2D uPaint;
uniform vec3 uShadow;
out vec4 outColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 base = uColor;
  if (uPainted && n.y > 0.5) base = texture(uPaint, (vWorld.xz - uPaintArea.xy) * uPaintArea.zw);
  float light = clamp((0.5 + 0.5 * max(dot(n, uLight), 0.0)) * uLightGain, 0.0, 1.0);
  if (uShadow.z > 0.0) base.a *= smoothstep(1.0, 0.2, length(vWorld.xz - uShadow.xy) / uShadow.z);
  outColor = vec4(base.rgb * light, base.a);
}
)";

// aSize is a diameter in world units and gl_Position.w is the depth ahead of the eye, so points
// shrink with distance. With a point scale of 600, a drop of size 0.1 at depth 10 covers 6 pixels.
// The floor of 2 pixels keeps distant drops visible, and the 0.01 keeps a point level with the eye
// from dividing by zero.
constexpr const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aSize;
uniform mat4 uViewProjection;
uniform float uPointScale;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  gl_PointSize = max(2.0, aSize * uPointScale / max(gl_Position.w, 0.01));
  vColor = aColor;
}
)";

// gl_PointCoord runs from 0 to 1 across a point, so discarding beyond 0.5 from the middle cuts the
// square to a disc. uRound must be off for lines, where gl_PointCoord is undefined.
constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
uniform bool uRound;
out vec4 outColor;
void main() {
  if (uRound && length(gl_PointCoord - vec2(0.5)) > 0.5) discard;
  outColor = vColor;
}
)";

// Light from above, a little to the left and from the camera's side of the arena.
const Vec3 kLight = glm::normalize(Vec3(-0.35f, 1.0f, -0.55f));
// Characters' shadows: how dark at the centre, how much wider than the body, how far above the floor they
// lie so the floor does not hide them, and how high above the floor a body still casts one
// [world units].
constexpr float kShadowDarkness = 0.35f;
// A body 1 unit across gets a disc 1.6 across, so uShadow carries a radius of 0.8.
constexpr float kShadowSpread = 1.6f;
// Must stay larger than half the thickness DrawShadows gives a disc (0.0005), or the underside
// would sink into the floor.
constexpr float kShadowLift = 0.01f;
constexpr float kShadowReach = 1.5f;
// Past the far edge of the arena the scene shows a soft sky.
constexpr Vec4 kSky{0.62f, 0.76f, 0.88f, 1.0f};

// --- Meshes -----------------------------------------------------------------------------

struct MeshVertex {
  // Upload passes this layout to GL as locations 0 and 1 of kLitVertex, so a change of fields has
  // to be matched there and in the shader.
  Vec3 position;
  Vec3 normal;
};

// Indices are 16-bit, so a mesh can address at most 65536 vertices. The largest built here, a
// capsule, has 18 rings of 25 points, or 450.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// Plain GL names with no destructor: copying one copies the names, not the buffers, so exactly one
// holder may pass it to Release.
struct Mesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

// Copies the data into GL buffers, so `data` may be a temporary. The vertex array is bound first
// because it records both the attribute layout and the index buffer; drawing later needs only the
// vertex array.
Mesh Upload(const MeshData& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  // Unbinding keeps a later GL_ELEMENT_ARRAY_BUFFER bind from replacing the index buffer this mesh
  // recorded.
  glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  return m;
}

// Resetting the names to 0 makes a second Release do nothing, as GL ignores name 0 when deleting.
void Release(Mesh& m) {
  glDeleteBuffers(1, &m.ibo);
  glDeleteBuffers(1, &m.vbo);
  glDeleteVertexArrays(1, &m.vao);
  m = Mesh{};
}

// `u` and `v` are half-edges, so the corners lie at centre ± u ± v, walked around the rim. The
// winding follows u × v and not `normal`: opposite faces of the box wind the same way, which works
// only while face culling is off.
void AddQuad(MeshData& d, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
  const auto first = static_cast<std::uint16_t>(d.vertices.size());
  for (const Vec3 corner : {centre - u - v, centre + u - v, centre + u + v, centre - u + v})
    d.vertices.push_back({corner, normal});
  // Two triangles share the diagonal from corner 0 to corner 2. Indices are offset by `first` so
  // that quads can be appended to a mesh that already has some.
  for (const int i : {0, 1, 2, 0, 2, 3}) d.indices.push_back(static_cast<std::uint16_t>(first + i));
}

// The unit box, -0.5..0.5 on each axis, a flat normal per face.
MeshData BoxData() {
  MeshData d;
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-1.0f, 1.0f}) {
      // For axis 0 and side +1 this gives n = (1, 0, 0), u = (0, 0.5, 0), v = (0, 0, 0.5) and a
      // face centred at x = 0.5. Corners are not shared between faces, because each needs its own
      // normal: 24 vertices, 36 indices.
      Vec3 n(0.0f), u(0.0f), v(0.0f);
      n[axis] = side;
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      AddQuad(d, n * 0.5f, u, v, n);
    }
  return d;
}

// The unit quad in the x-z plane, facing up.
MeshData PlaneData() {
  // The upward normal is what lets the plane take paint, since kLitFragment samples the surface
  // only where n.y is above 0.5.
  MeshData d;
  AddQuad(d, Vec3(0.0f), Vec3(0.5f, 0, 0), Vec3(0, 0, 0.5f), Vec3(0, 1, 0));
  return d;
}

// One slice spans 360 / 24 = 15 degrees of longitude.
constexpr int kSlices = 24;
// One ring step spans 90 / 8 = 11.25 degrees of latitude.
constexpr int kRingsPerHalf = 8;

// Rings of latitude from the top pole down; each ring's points stretched by `radii` and
// lifted by its own offset. A sphere has one ring list; a capsule repeats the equator at the
// two ends of its straight part.
struct Ring {
  float latitude;  // [radians], +pi/2 at the top
  // Added to y after the stretch by `radii`, so it moves a ring without changing its shape.
  float lift;
};

// Joins each ring to the next with a band of triangles. The radii must not be zero, because the
// normals divide by them; callers pass 0.5 or values clamped above zero. At a pole the whole ring
// falls on practically one point, so half of that band's triangles have no area, which is
// harmless.
MeshData RingsData(const std::vector<Ring>& rings, Vec3 radii) {
  MeshData d;
  for (const Ring& ring : rings)
    for (int s = 0; s <= kSlices; ++s) {
      const float longitude = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSlices;
      const Vec3 dir(std::cos(ring.latitude) * std::cos(longitude), std::sin(ring.latitude),
                     std::cos(ring.latitude) * std::sin(longitude));
      // The normal of a stretched sphere is the direction divided by the radii, not multiplied.
      // With radii (1, 0.5, 1), the direction (0.71, 0.71, 0) gives about (0.45, 0.89, 0), tilted
      // towards the flattened axis.
      d.vertices.push_back({dir * radii + Vec3(0, ring.lift, 0), glm::normalize(dir / radii)});
    }
  // Each ring stores its first point again at the end, so the last slice needs no wrap-around in
  // its indices.
  const int stride = kSlices + 1;
  for (std::size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < kSlices; ++s) {
      // `a` lies on the upper ring and `b` straight below it. For r = 1 and s = 2 they are 27 and
      // 52, giving triangles 27, 52, 28 and 28, 52, 53.
      const int a = static_cast<int>(r) * stride + s;
      const int b = a + stride;
      for (const int i : {a, b, a + 1, a + 1, b, b + 1}) d.indices.push_back(static_cast<std::uint16_t>(i));
    }
  return d;
}

// Runs evenly from the top pole to the bottom one: ring 0 gives +pi/2, ring 8 the equator and ring
// 16 -pi/2.
float Latitude(int ring) {
  return std::numbers::pi_v<float> * (0.5f - static_cast<float>(ring) / (2.0f * kRingsPerHalf));
}

// The sphere of diameter 1.
MeshData SphereData() {
  std::vector<Ring> rings;
  for (int r = 0; r <= 2 * kRingsPerHalf; ++r) rings.push_back({Latitude(r), 0.0f});
  return RingsData(rings, Vec3(0.5f));
}

// A capsule standing along y that fills a box of `size`: round ends as deep as the narrower
// half-width, a straight part between them.
MeshData CapsuleData(Vec3 size) {
  // The clamp keeps an axis of zero size from making a zero radius, which RingsData would divide
  // by.
  const Vec3 half = glm::max(size * 0.5f, Vec3(1e-4f));
  // Size (1, 2, 1) gives a cap of 0.5 and a straight half-length of 0.5, so the top pole reaches y
  // = 1. A body wider than tall, such as (2, 1, 2), has cap 0.5 and no straight part, and comes
  // out as a flattened ellipsoid.
  const float cap = std::min({half.x, half.z, half.y});
  const float straight = half.y - cap;
  std::vector<Ring> rings;
  for (int r = 0; r <= kRingsPerHalf; ++r) rings.push_back({Latitude(r), straight});
  // Starts at the equator again, this time at the lower end. The band RingsData puts between the
  // two equators is the straight wall.
  for (int r = kRingsPerHalf; r <= 2 * kRingsPerHalf; ++r) rings.push_back({Latitude(r), -straight});
  return RingsData(rings, Vec3(half.x, cap, half.z));
}

// --- Streamed points and lines ----------------------------------------------------------

struct FlatVertex {
  // The three fields feed locations 0, 1 and 2 of kFlatVertex; the Impl constructor describes the
  // layout.
  Vec3 position;
  Vec4 color;
  float size;
};

Vec4 ToVec4(platform::ColorF c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

struct GlRenderer::Impl {
  // Members are built in this order, before the constructor body. With the programs first, a
  // shader that throws leaves no uploaded mesh behind, which matters because ~Impl does not run
  // for a half-built object.
  GlProgram lit{"lit", kLitVertex, kLitFragment};
  GlProgram flat{"flat", kFlatVertex, kFlatFragment};
  Mesh box = Upload(BoxData());
  Mesh sphere = Upload(SphereData());
  Mesh plane = Upload(PlaneData());
  // Capsules differ in proportion, so each size gets its own mesh [thousandths of a unit].
  std::map<std::array<int, 3>, Mesh> capsules;

  GLuint streamVao = 0, streamVbo = 0;
  // Scratch list shared by particles and debug lines. Each pass clears it before filling it, and
  // the memory is kept from frame to frame.
  std::vector<FlatVertex> stream;

  // The scene is drawn into a multisampled target and resolved onto the window, so edges of
  // walls and characters stay smooth; without multisampling it is drawn onto the window.
  GLuint target = 0, targetColor = 0, targetDepth = 0;
  // A resolve must land on a buffer of the very same format, which the window's may not be:
  // the samples resolve here first, then this copies onto the window.
  GLuint resolved = 0, resolvedColor = 0;
  // The size the target's storage was last made for; a different size makes BindTarget allocate it
  // anew.
  int targetWidth = 0, targetHeight = 0;
  // The count asked for, lowered to what the driver allows. A value of 1 or less means drawing
  // straight onto the window, and nothing raises it again.
  int samples = 4;

  // The painted floor's GL copy, and which surface it copies.
  GLuint paint = 0;
  // Compared by address only, never read through or owned.
  const platform::Texture* paintSource = nullptr;
  int paintWidth = 0, paintHeight = 0;
  // The surface's revision at the last upload; an equal value lets UploadPaint skip the row
  // comparison.
  std::uint64_t paintRevision = 0;
  // What the GL copy holds. Painters far apart mark one wide band of rows each frame though
  // each touched only a few; comparing against this uploads just the rows that differ.
  std::vector<platform::Color32> uploaded;

  Impl();
  ~Impl();
  const Mesh& CapsuleOf(Vec3 size);
  bool BindTarget(int width, int height);
  void ResolveTarget(int width, int height);
  void DrawShadows(platform::Engine& engine);
  void DrawRenderers(platform::Engine& engine, const Mat4& viewProjection);
  void DrawRenderer(platform::Renderer& renderer);
  void UploadPaint(platform::Texture& texture);
  void UploadChangedRows(const platform::RenderTexture& surface);
  void DrawParticles(platform::Engine& engine, const Mat4& viewProjection, float pointScale);
  void DrawDebugLines(platform::Engine& engine, const Mat4& viewProjection);
  void DrawStream(GLenum mode, const Mat4& viewProjection, float pointScale, bool round);
};

// The attribute pointers record streamVbo as their source while it is bound. DrawStream can
// therefore replace that buffer's contents every time without describing the layout again.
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
  glBindVertexArray(0);

  glGenTextures(1, &paint);
  glBindTexture(GL_TEXTURE_2D, paint);
  // Only level 0 is ever uploaded, and GL's default minifying filter expects mipmaps, without
  // which the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping stops linear filtering at one edge of the floor from mixing in colour from the
  // opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Names that were never generated are still 0, which GL ignores, so this also holds when the
// multisampled target was never made.
GlRenderer::Impl::~Impl() {
  glDeleteFramebuffers(1, &resolved);
  glDeleteRenderbuffers(1, &resolvedColor);
  glDeleteFramebuffers(1, &target);
  glDeleteRenderbuffers(1, &targetColor);
  glDeleteRenderbuffers(1, &targetDepth);
  glDeleteTextures(1, &paint);
  glDeleteBuffers(1, &streamVbo);
  glDeleteVertexArrays(1, &streamVao);
  for (auto& [key, mesh] : capsules) Release(mesh);
  Release(box);
  Release(sphere);
  Release(plane);
}

// Returns true with the multisampled target bound, in which case the caller must finish with
// ResolveTarget. On false the window's framebuffer is the one in use. The GL objects are made on
// the first call that needs them and only their storage is replaced when the size changes.
bool GlRenderer::Impl::BindTarget(int width, int height) {
  if (samples <= 1) return false;
  if (target && width == targetWidth && height == targetHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    return true;
  }
  if (!target) {
    // Stays 0 if the query sets nothing, which then turns multisampling off.
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples = std::min(samples, static_cast<int>(most));
    if (samples <= 1) return false;
    glGenFramebuffers(1, &target);
    glGenRenderbuffers(1, &targetColor);
    glGenRenderbuffers(1, &targetDepth);
    glGenFramebuffers(1, &resolved);
    glGenRenderbuffers(1, &resolvedColor);
  }
  targetWidth = width;
  targetHeight = height;
  glBindRenderbuffer(GL_RENDERBUFFER, targetColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
  // Colour and depth must have the same sample count, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolved);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor);
  // The status call looks at the bound framebuffer, so this one is checked before `target` is
  // bound. Binding `target` last also leaves it ready to draw into.
  const bool resolvedComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
  if (resolvedComplete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  // The driver refused the combination: go back to the window and set the count to 0, so later
  // frames return at the top and do not try again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  samples = 0;
  return false;
}

// Call only after BindTarget returned true, with the same size. A multisampled source cannot be
// scaled or shifted while resolving, so both rectangles are identical.
void GlRenderer::Impl::ResolveTarget(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Rounds each side to a thousandth for the key, so 0.4996 and 0.5 share the mesh of whichever came
// first. Meshes stay until ~Impl, so a capsule whose size keeps changing adds one for each new
// key. The returned reference survives later insertions, as std::map does not move its entries.
const Mesh& GlRenderer::Impl::CapsuleOf(Vec3 size) {
  const std::array<int, 3> key{static_cast<int>(std::lround(size.x * 1000.0f)),
                               static_cast<int>(std::lround(size.y * 1000.0f)),
                               static_cast<int>(std::lround(size.z * 1000.0f))};
  auto it = capsules.find(key);
  if (it == capsules.end()) it = capsules.emplace(key, Upload(CapsuleData(size))).first;
  return it->second;
}

// Brings the single GL texture up to date with `texture` and leaves it bound. A new source or size
// is uploaded whole; after that only a RenderTexture whose revision moved sends rows, and any
// other texture is taken as unchanging. Two renderers with different textures would replace each
// other's copy, at the cost of a full upload each time.
void GlRenderer::Impl::UploadPaint(platform::Texture& texture) {
  auto* surface = dynamic_cast<platform::RenderTexture*>(&texture);
  const bool fresh = &texture != paintSource || texture.width() != paintWidth ||
                     texture.height() != paintHeight;
  glBindTexture(GL_TEXTURE_2D, paint);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (fresh) {
    paintSource = &texture;
    paintWidth = texture.width();
    paintHeight = texture.height();
    // `uploaded` must match the GL texture pixel for pixel from here on, because UploadChangedRows
    // decides by it what to send.
    uploaded.clear();
    uploaded.reserve(static_cast<std::size_t>(paintWidth) * static_cast<std::size_t>(paintHeight));
    for (int y = 0; y < paintHeight; ++y)
      for (int x = 0; x < paintWidth; ++x) uploaded.push_back(texture.GetPixel(x, y));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, paintWidth, paintHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 uploaded.data());
    // The full upload already holds every pending row, so the marks are dropped.
    if (surface) {
      surface->ClearChangedRows();
      paintRevision = surface->revision();
    }
    return;
  }
  if (!surface || surface->revision() == paintRevision) return;
  UploadChangedRows(*surface);
  // Only after the upload, which reads the marked range.
  surface->ClearChangedRows();
  paintRevision = surface->revision();
}

// Needs a surface of paintWidth × paintHeight, which UploadPaint ensures by taking its full-upload
// path on any other size. If rows 10 to 199 are marked but only 10 to 12 and 197 to 199 differ,
// this makes two uploads of three rows each.
void GlRenderer::Impl::UploadChangedRows(const platform::RenderTexture& surface) {
  const std::size_t row = static_cast<std::size_t>(paintWidth);
  const platform::Color32* now = surface.pixels().data();
  auto differs = [&](int y) {
    return std::memcmp(now + y * row, uploaded.data() + y * row, row * sizeof(platform::Color32)) != 0;
  };
  const int end = surface.changedRowEnd();
  for (int y = surface.changedRowBegin(); y < end;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    // Neighbouring rows that differ are gathered into one run, from `first` up to but not
    // including `y`, to save GL calls.
    const int first = y;
    while (y < end && differs(y)) ++y;
    const std::size_t offset = static_cast<std::size_t>(first) * row;
    // The copy is updated together with the texture; if it fell behind, the same rows would be
    // sent again or a change back would be missed.
    std::memcpy(uploaded.data() + offset, now + offset, static_cast<std::size_t>(y - first) * row * sizeof(platform::Color32));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, paintWidth, y - first, GL_RGBA, GL_UNSIGNED_BYTE, now + offset);
  }
}

// Expects `lit` in use with the view, light and shadow uniforms already set by DrawRenderers, and
// sets only what differs per renderer. The unit mesh is scaled first, then moved to the renderer's
// centre, then placed by its object's transform.
void GlRenderer::Impl::DrawRenderer(platform::Renderer& r) {
  const Mat4 world = r.object().transform().LocalToWorld();
  const Mesh* mesh = &box;
  Mat4 model = glm::translate(world, r.center);
  switch (r.shape) {
    case platform::Renderer::Shape::Box:
      // The lower limit keeps a side of zero from making the matrix singular, as it is inverted
      // below for the normals.
      model = glm::scale(model, glm::max(r.size, Vec3(1e-4f)));
      break;
    case platform::Renderer::Shape::Sphere:
      mesh = &sphere;
      model = glm::scale(model, glm::max(r.size, Vec3(1e-4f)));
      break;
    case platform::Renderer::Shape::Plane:
      mesh = &plane;
      // The plane has no thickness, so its y size is replaced by 1, which keeps the matrix
      // invertible without changing the shape.
      model = glm::scale(model, glm::max(Vec3(r.size.x, 1.0f, r.size.z), Vec3(1e-4f)));
      break;
    case platform::Renderer::Shape::Capsule:
      // The size is already built into this mesh, so no scale is applied; scaling a shared capsule
      // would distort its round ends.
      mesh = &CapsuleOf(r.size);
      break;
  }
  const platform::Material& material = r.material();
  const bool painted = material.mainTexture != nullptr;
  glUniformMatrix4fv(lit.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(model));
  // The inverse transpose keeps normals perpendicular to their faces under uneven scaling; the
  // shader normalizes the length.
  const Mat3 normalMatrix = glm::inverseTranspose(Mat3(model));
  glUniformMatrix3fv(lit.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
  const Vec4 color = ToVec4(material.color);
  glUniform4fv(lit.Uniform("uColor"), 1, glm::value_ptr(color));
  glUniform1i(lit.Uniform("uPainted"), painted ? 1 : 0);
  if (painted) {
    // The surface lies over the floor's world box, texel (0, 0) at its smallest x and z.
    UploadPaint(*material.mainTexture);
    const platform::Bounds bounds = r.WorldBounds();
    const Vec3 min = bounds.min(), size = glm::max(bounds.size(), Vec3(1e-4f));
    // The shader subtracts the corner and multiplies by the inverse size. For a floor from -10 to
    // 10, world x = 5 becomes (5 + 10) / 20 = 0.75 across the surface.
    glUniform4f(lit.Uniform("uPaintArea"), min.x, min.z, 1.0f / size.x, 1.0f / size.z);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, paint);
    glUniform1i(lit.Uniform("uPaint"), 0);
  }
  glBindVertexArray(mesh->vao);
  glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_SHORT, nullptr);
}

void GlRenderer::Impl::DrawRenderers(platform::Engine& engine, const Mat4& viewProjection) {
  lit.Use();
  glUniformMatrix4fv(lit.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(lit.Uniform("uLight"), 1, glm::value_ptr(kLight));
  // Cancels the light an upward face receives. kLight.y is about 0.84, so such a face gets 0.92
  // and the gain is about 1.09, making exactly 1. A face turned away from the light keeps about
  // 0.54.
  glUniform1f(lit.Uniform("uLightGain"), 1.0f / (0.5f + 0.5f * kLight.y));
  // A zero radius switches off the shadow branch of kLitFragment, which would otherwise alter the
  // alpha of every shape.
  glUniform3f(lit.Uniform("uShadow"), 0.0f, 0.0f, 0.0f);
  for (platform::Renderer* r : engine.render().renderers())
    if (r->enabled() && r->object().ActiveInHierarchy()) DrawRenderer(*r);
  glBindVertexArray(0);
}

// Runs after DrawRenderers, so the discs blend over a finished floor and the depth test hides them
// behind walls and bodies. If several textured renderers are shown, the last one counts as the
// floor.
void GlRenderer::Impl::DrawShadows(platform::Engine& engine) {
  // A soft dark disc on the floor under each character grounds it. The floor is the painted
  // renderer; without one there is nothing to cast onto.
  const platform::Renderer* floor = nullptr;
  for (const platform::Renderer* r : engine.render().renderers())
    if (r->material().mainTexture && r->enabled() && r->object().ActiveInHierarchy()) floor = r;
  if (!floor) return;
  const float top = floor->WorldBounds().max().y + kShadowLift;
  lit.Use();
  // The last shape drawn may have left this on, and the disc's upward side would then take the
  // floor's paint colour.
  glUniform1i(lit.Uniform("uPainted"), 0);
  glUniform4f(lit.Uniform("uColor"), 0.0f, 0.0f, 0.0f, kShadowDarkness);
  // Discs test depth but do not write it, so overlapping ones do not cut each other off.
  glDepthMask(GL_FALSE);
  glBindVertexArray(sphere.vao);
  for (const platform::Renderer* r : engine.render().renderers()) {
    if (r->shape != platform::Renderer::Shape::Capsule || !r->enabled() || !r->object().ActiveInHierarchy())
      continue;
    const platform::Bounds b = r->WorldBounds();
    // Nothing falls on the floor from a body already through it or far above it.
    if (b.max().y < top || b.min().y > top + kShadowReach) continue;
    const float across = std::max(b.size().x, b.size().z) * kShadowSpread;
    // The unit sphere is squashed to a thin disc, placed at the floor's height and not at the
    // body's, so it stays down while the body jumps.
    const Mat4 model = glm::scale(glm::translate(Mat4(1.0f), Vec3(b.center.x, top, b.center.z)),
                                  Vec3(across, 1e-3f, across));
    glUniformMatrix4fv(lit.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(model));
    const Mat3 normalMatrix = glm::inverseTranspose(Mat3(model));
    glUniformMatrix3fv(lit.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform3f(lit.Uniform("uShadow"), b.center.x, b.center.z, across * 0.5f);
    glDrawElements(GL_TRIANGLES, sphere.indexCount, GL_UNSIGNED_SHORT, nullptr);
  }
  glUniform3f(lit.Uniform("uShadow"), 0.0f, 0.0f, 0.0f);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

// Draws whatever the caller left in `stream`; an empty list draws nothing. GL_LINES takes the
// vertices in pairs.
void GlRenderer::Impl::DrawStream(GLenum mode, const Mat4& viewProjection, float pointScale, bool round) {
  if (stream.empty()) return;
  flat.Use();
  glUniformMatrix4fv(flat.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform1f(flat.Uniform("uPointScale"), pointScale);
  glUniform1i(flat.Uniform("uRound"), round ? 1 : 0);
  glBindVertexArray(streamVao);
  // The vertex array does not hold the GL_ARRAY_BUFFER binding, so it must be set again before the
  // buffer is filled. Replacing the whole store lets the driver avoid waiting for a draw still
  // reading the old one.
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size() * sizeof(FlatVertex)),
               stream.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(stream.size()));
  glBindVertexArray(0);
}

void GlRenderer::Impl::DrawParticles(platform::Engine& engine, const Mat4& viewProjection, float pointScale) {
  stream.clear();
  for (platform::Component* c : engine.components()) {
    const auto* system = dynamic_cast<const platform::ParticleSystem*>(c);
    if (!system || !system->IsActiveAndEnabled()) continue;
    const Vec4 color = ToVec4(system->settings.color);
    for (const platform::Particle& p : system->particles()) {
      // A drop fades as it lives out its life.
      const float left = 1.0f - p.age / std::max(p.lifetime, 1e-4f);
      stream.push_back({p.position, Vec4(Vec3(color), color.a * (0.4f + 0.6f * left)), p.size});
    }
  }
  // The drops are not sorted by distance. Without depth writes a near drop cannot blot out a
  // farther one drawn after it, while solid shapes still hide both.
  glDepthMask(GL_FALSE);
  DrawStream(GL_POINTS, viewProjection, pointScale, true);
  glDepthMask(GL_TRUE);
}

// Copies both ends of each line into the shared list and then empties the engine's list, so a line
// shows again only if it is recorded again.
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

// Turning multisampling off after Impl is built wastes nothing, as BindTarget makes its objects
// only when first needed.
GlRenderer::GlRenderer(bool multisample) : impl_(std::make_unique<Impl>()) {
  if (!multisample) impl_->samples = 0;
}

// Needs a current context but no GlRenderer, so the answer can decide the constructor's argument.
// It looks for known names within GL's renderer string, case included; a null string counts as not
// software.
bool GlRenderer::DrawsInSoftware() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer = name ? name : "";
  for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (renderer.find(software) != std::string::npos) return true;
  return false;
}

// Defined here because unique_ptr can delete Impl only where its full definition is visible.
GlRenderer::~GlRenderer() = default;

// The clear comes before the camera check, so a scene without a main camera shows plain sky and
// not the previous frame. It also relies on depth writes being on, because glClear obeys the depth
// mask.
void GlRenderer::Draw(platform::Engine& engine, int width, int height, bool debugLines) {
  const bool multisampled = impl_->BindTarget(width, height);
  glViewport(0, 0, width, height);
  glClearColor(kSky.r, kSky.g, kSky.b, kSky.a);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (const platform::Camera* camera = engine.render().mainCamera())
    DrawFrom(*camera, engine, width, height, debugLines);
  if (multisampled) impl_->ResolveTarget(width, height);
}

void GlRenderer::DrawFrom(const platform::Camera& camera, platform::Engine& engine, int width,
                          int height, bool debugLines) {

  // Our cameras look along their object's +z with +x to the right: in GL's eye space that is
  // -z ahead, so the view mirrors z (triangles wind the other way, hence no culling).
  const platform::Transform& t = camera.object().transform();
  const platform::Quat rotation = t.Rotation();
  const Vec3 eye = t.Position();
  const Vec3 right = rotation * platform::kWorldRight, up = rotation * platform::kWorldUp,
             forward = rotation * platform::kWorldForward;
  Mat4 view(1.0f);
  // glm indexes by column first, so this writes right, up and -forward as the rows of the
  // rotation.
  for (int i = 0; i < 3; ++i) {
    view[i][0] = right[i];
    view[i][1] = up[i];
    view[i][2] = -forward[i];
  }
  // Moves the eye to the origin, measured along those rows. For an unturned camera at z = -10, the
  // world origin lands at eye-space z = -10, ten units ahead.
  view[3] = Vec4(-glm::dot(right, eye), -glm::dot(up, eye), glm::dot(forward, eye), 1.0f);
  // The lower limit on the height avoids dividing by zero when the drawable has no rows.
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const float fov = glm::radians(camera.fieldOfView);
  const Mat4 projection = glm::perspective(fov, aspect, camera.nearPlane, camera.farPlane);
  const Mat4 viewProjection = projection * view;
  // A point of diameter 1 at depth 1 covers this many pixels.
  const float pointScale = static_cast<float>(height) / (2.0f * std::tan(fov * 0.5f));

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The shapes come first because the depth they write is what hides shadows and drops behind
  // them.
  impl_->DrawRenderers(engine, viewProjection);
  impl_->DrawShadows(engine);
  impl_->DrawParticles(engine, viewProjection, pointScale);
  if (debugLines) impl_->DrawDebugLines(engine, viewProjection);
}

}  // namespace hosts
