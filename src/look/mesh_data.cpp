#include "look/mesh_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace presentation {

using platform::Vec3;

namespace {

void AddQuad(MeshData& d, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
  const auto first = static_cast<std::uint16_t>(d.vertices.size());
  for (const Vec3 corner : {centre - u - v, centre + u - v, centre + u + v, centre - u + v})
    d.vertices.push_back({corner, normal});
  for (const int i : {0, 1, 2, 0, 2, 3}) d.indices.push_back(static_cast<std::uint16_t>(first + i));
}


}  // namespace

// The unit box, -0.5..0.5 on each axis, a flat normal per face.
MeshData BoxData() {
  MeshData d;
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-1.0f, 1.0f}) {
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
  MeshData d;
  AddQuad(d, Vec3(0.0f), Vec3(0.5f, 0, 0), Vec3(0, 0, 0.5f), Vec3(0, 1, 0));
  return d;
}

namespace {

constexpr int kSlices = 24;
constexpr int kRingsPerHalf = 8;

// Rings of latitude from the top pole down; each ring's points stretched by `radii` and
// lifted by its own offset. A sphere has one ring list; a capsule repeats the equator at the
// two ends of its straight part.
struct Ring {
  float latitude;  // [radians], +pi/2 at the top
  float lift;
};

MeshData RingsData(const std::vector<Ring>& rings, Vec3 radii) {
  MeshData d;
  for (const Ring& ring : rings)
    for (int s = 0; s <= kSlices; ++s) {
      const float longitude = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / kSlices;
      const Vec3 dir(std::cos(ring.latitude) * std::cos(longitude), std::sin(ring.latitude),
                     std::cos(ring.latitude) * std::sin(longitude));
      d.vertices.push_back({dir * radii + Vec3(0, ring.lift, 0), glm::normalize(dir / radii)});
    }
  const int stride = kSlices + 1;
  for (std::size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < kSlices; ++s) {
      const int a = static_cast<int>(r) * stride + s;
      const int b = a + stride;
      for (const int i : {a, b, a + 1, a + 1, b, b + 1}) d.indices.push_back(static_cast<std::uint16_t>(i));
    }
  return d;
}

float Latitude(int ring) {
  return std::numbers::pi_v<float> * (0.5f - static_cast<float>(ring) / (2.0f * kRingsPerHalf));
}

}  // namespace

// The sphere of diameter 1.
MeshData SphereData() {
  std::vector<Ring> rings;
  for (int r = 0; r <= 2 * kRingsPerHalf; ++r) rings.push_back({Latitude(r), 0.0f});
  return RingsData(rings, Vec3(0.5f));
}

// A capsule standing along y that fills a box of `size`: round ends as deep as the narrower
// half-width, a straight part between them.
MeshData CapsuleData(Vec3 size) {
  const Vec3 half = glm::max(size * 0.5f, Vec3(1e-4f));
  const float cap = std::min({half.x, half.z, half.y});
  const float straight = half.y - cap;
  std::vector<Ring> rings;
  for (int r = 0; r <= kRingsPerHalf; ++r) rings.push_back({Latitude(r), straight});
  for (int r = kRingsPerHalf; r <= 2 * kRingsPerHalf; ++r) rings.push_back({Latitude(r), -straight});
  return RingsData(rings, Vec3(half.x, cap, half.z));
}

}  // namespace presentation
