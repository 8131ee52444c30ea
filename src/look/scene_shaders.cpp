#include "look/scene_shaders.h"

#include "look/palette.h"

namespace presentation::scene_shaders {

const char* const kLitVertex = R"(#version 300 es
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
// One source, three programs: plain things; the painted floor (PAINTED), whose texels keep
// their hard edges while on screen the boundary between two colours follows the smooth line
// between texel centres, blended over a pixel, so strokes look round, and the player's own
// paint carries a white edge along its border, a cue beside its colour; and characters
// (CHARACTER), with a soft gloss on their upper side and a dark pupil where an eye looks out.
// Each program does only its own work per pixel: a software renderer pays for every branch.
constexpr const char* kLitFragmentBody = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform float uLightGain;
out vec4 outColor;

#ifdef PAINTED
uniform vec4 uPaintArea;
uniform sampler2D uPaint;
// The player's paint as drawn, and how far into it its edge reaches [texels]; 0: no edge.
uniform vec4 uOwnPaint;
uniform float uOwnEdge;

// 1 where two texels hold the same 8-bit colour, else 0.
float Same(vec4 a, vec4 b) {
  vec4 d = abs(a - b);
  return step(max(max(d.x, d.y), max(d.z, d.w)), 0.002);
}

vec4 SmoothPaint(vec2 uv) {
  ivec2 size = textureSize(uPaint, 0);
  vec2 p = uv * vec2(size) - 0.5;
  // How many texels one pixel spans.
  float texels = max(length(fwidth(p)), 1e-3);
  ivec2 i = ivec2(floor(p));
  vec2 f = p - floor(p);
  ivec2 last = size - 1;
  vec4 c0 = texelFetch(uPaint, clamp(i, ivec2(0), last), 0);
  vec4 c1 = texelFetch(uPaint, clamp(i + ivec2(1, 0), ivec2(0), last), 0);
  vec4 c2 = texelFetch(uPaint, clamp(i + ivec2(0, 1), ivec2(0), last), 0);
  vec4 c3 = texelFetch(uPaint, clamp(i + ivec2(1, 1), ivec2(0), last), 0);
  // Straight-line code only (no loops, no indexing by a variable): a software renderer runs
  // every pixel through all of it.
  float e01 = Same(c0, c1), e02 = Same(c0, c2), e03 = Same(c0, c3);
  float e12 = Same(c1, c2), e13 = Same(c1, c3), e23 = Same(c2, c3);
  vec4 w = vec4((1.0 - f.x) * (1.0 - f.y), f.x * (1.0 - f.y), (1.0 - f.x) * f.y, f.x * f.y);
  // Each corner's colour weighs as much as all the corners of that colour together.
  vec4 s = w + vec4(dot(vec3(e01, e02, e03), w.yzw), dot(vec3(e01, e12, e13), w.xzw),
                    dot(vec3(e02, e12, e23), w.xyw), dot(vec3(e03, e13, e23), w.xyz));
  // The heaviest colour...
  vec4 a = c0;
  float sa = s.x;
  a = s.y > sa ? c1 : a; sa = max(sa, s.y);
  a = s.z > sa ? c2 : a; sa = max(sa, s.z);
  a = s.w > sa ? c3 : a; sa = max(sa, s.w);
  // ...and the heaviest other one; where there is none it weighs nothing.
  vec4 others = s - 2.0 * vec4(Same(c0, a), Same(c1, a), Same(c2, a), Same(c3, a));
  vec4 b = c0;
  float sb = others.x;
  b = others.y > sb ? c1 : b; sb = max(sb, others.y);
  b = others.z > sb ? c2 : b; sb = max(sb, others.z);
  b = others.w > sb ? c3 : b; sb = max(sb, others.w);
  // The lead grows by about one and a half per texel away from the boundary: blended over
  // one pixel on each side of it.
  float blend = sb < 0.0 ? 1.0 : clamp(0.5 + 0.5 * (sa - sb) / (1.5 * texels), 0.5, 1.0);
  return mix(b, a, blend);
}

// 1 on the player's own paint within uOwnEdge texels of another colour, else 0. Only pixels on
// that paint pay for the eight reads.
float OwnEdge(vec2 uv, vec4 paint) {
  if (uOwnEdge <= 0.0 || Same(paint, uOwnPaint) < 0.5) return 0.0;
  ivec2 size = textureSize(uPaint, 0);
  ivec2 i = ivec2(floor(uv * vec2(size)));
  ivec2 last = size - 1;
  int r = int(uOwnEdge);
  // Along both axes and both diagonals, so the edge is as wide whichever way the border runs.
  ivec2 x = ivec2(r, 0), y = ivec2(0, r), d = ivec2(r - 1, r - 1), e = ivec2(r - 1, 1 - r);
  float inside = Same(texelFetch(uPaint, clamp(i + x, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i - x, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i + y, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i - y, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i + d, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i - d, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i + e, ivec2(0), last), 0), uOwnPaint) *
                 Same(texelFetch(uPaint, clamp(i - e, ivec2(0), last), 0), uOwnPaint);
  return 1.0 - inside;
}
#endif

#ifdef CHARACTER
uniform vec4 uEye;
uniform vec4 uPupil;
uniform float uGloss;
#endif

void main() {
  vec3 n = normalize(vNormal);
  vec4 base = uColor;
#ifdef PAINTED
  if (n.y > 0.5) {
    vec2 uv = (vWorld.xz - uPaintArea.xy) * uPaintArea.zw;
    base = SmoothPaint(uv);
    base.rgb = mix(base.rgb, vec3(1.0), 0.85 * OwnEdge(uv, base));
  }
#endif
#ifdef CHARACTER
  base = dot(n, uEye.xyz) > uEye.w ? uPupil : base;
#endif
  float light = clamp((0.5 + 0.5 * max(dot(n, uLight), 0.0)) * uLightGain, 0.0, 1.0);
  vec3 lit = base.rgb * light;
#ifdef CHARACTER
  float up = max(n.y, 0.0);
  lit = min(lit + uGloss * up * up * up, vec3(1.0));
#endif
  outColor = vec4(lit, base.a);
}
)";

std::string LitFragment(const char* defines) {
  return std::string("#version 300 es\n") + defines + kLitFragmentBody;
}

const char* const kFlatVertex = R"(#version 300 es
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

// Points are round soft sprites: a solid middle whose edge fades out.
const char* const kFlatFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
uniform bool uRound;
out vec4 outColor;
void main() {
  float alpha = vColor.a;
  if (uRound) {
    float r = length(gl_PointCoord - vec2(0.5)) * 2.0;
    if (r > 1.0) discard;
    alpha *= 1.0 - smoothstep(0.55, 1.0, r);
  }
  outColor = vec4(vColor.rgb, alpha);
}
)";

// Marks that lie flat on the ground: soft shadows (a rounded box, or a disc when the box is a
// point) and rings, each on a quad of its own.
const char* const kMarkVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProjection;
uniform vec3 uCentre;
uniform vec2 uAxis;
uniform vec2 uExtent;
out vec2 vLocal;
void main() {
  vLocal = aCorner * uExtent;
  vec2 along = uAxis * vLocal.x + vec2(-uAxis.y, uAxis.x) * vLocal.y;
  gl_Position = uViewProjection * vec4(uCentre.x + along.x, uCentre.y, uCentre.z + along.y, 1.0);
}
)";

constexpr const char* kMarkFragmentHead = R"(#version 300 es
precision highp float;
in vec2 vLocal;
uniform vec4 uColor;
uniform vec2 uHalf;
uniform float uRadius;
uniform float uSoft;
uniform float uRing;
out vec4 outColor;
)";

constexpr const char* kMarkFragmentMain = R"(
void main() {
  float alpha;
  if (uRing > 0.0) {
    float d = abs(length(vLocal) - uRadius) - uRing * 0.5;
    float pixel = max(fwidth(d), 1e-4);
    alpha = 1.0 - smoothstep(-pixel, pixel, d);
  } else {
    float d = RoundedBoxDistance(abs(vLocal) - uHalf, uRadius);
    alpha = 1.0 - smoothstep(-uSoft, uSoft, d);
  }
  if (alpha <= 0.0) discard;
  outColor = vec4(uColor.rgb, uColor.a * alpha);
}
)";

std::string MarkFragment() { return std::string(kMarkFragmentHead) + kRoundedBoxDistance + kMarkFragmentMain; }

}  // namespace presentation::scene_shaders
