#include "platform/nav/nav_mesh_baker.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace platform {

namespace {

// Every walkable polygon carries this flag: the queries' default filter walks on any flag set.
constexpr unsigned short kWalkFlag = 1;

struct HeightfieldFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

/// A box as 8 corners and 12 outward-facing triangles.
struct BoxMesh {
  std::array<float, 8 * 3> verts{};
  std::array<int, 12 * 3> tris{};
};

// Corner i has its x, y, z half extents negated where bit 0, 1, 2 of i is clear.
constexpr int kFaces[6][4] = {
    {0, 2, 6, 4}, {1, 5, 7, 3},  // -x, +x
    {0, 4, 5, 1}, {2, 3, 7, 6},  // -y, +y
    {0, 1, 3, 2}, {4, 6, 7, 5},  // -z, +z
};

Vec3 Corner(const NavBox& box, int i) {
  const Vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
  return box.center + box.rotation * (box.halfExtents * sign);
}

Vec3 Vert(const BoxMesh& mesh, int i) {
  return Vec3(mesh.verts[i * 3], mesh.verts[i * 3 + 1], mesh.verts[i * 3 + 2]);
}

BoxMesh MeshOf(const NavBox& box) {
  BoxMesh mesh;
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = Corner(box, i);
    mesh.verts[i * 3] = p.x;
    mesh.verts[i * 3 + 1] = p.y;
    mesh.verts[i * 3 + 2] = p.z;
  }
  int t = 0;
  for (const auto& face : kFaces) {
    for (const auto& tri : {std::array<int, 3>{face[0], face[1], face[2]},
                            std::array<int, 3>{face[0], face[2], face[3]}}) {
      int a = tri[0], b = tri[1], c = tri[2];
      // The slope test reads the winding: the normal must point out of the box.
      const Vec3 va = Vert(mesh, a), vb = Vert(mesh, b), vc = Vert(mesh, c);
      const Vec3 normal = glm::cross(vb - va, vc - va);
      if (glm::dot(normal, (va + vb + vc) / 3.0f - box.center) < 0.0f) std::swap(b, c);
      mesh.tris[t++] = a;
      mesh.tris[t++] = b;
      mesh.tris[t++] = c;
    }
  }
  return mesh;
}

struct Bounds {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};
  bool empty() const { return min.x > max.x; }
};

void Grow(Bounds* bounds, const NavBox& box, bool horizontally) {
  for (int i = 0; i < 8; ++i) {
    const Vec3 p = Corner(box, i);
    if (horizontally) {
      bounds->min.x = std::min(bounds->min.x, p.x);
      bounds->max.x = std::max(bounds->max.x, p.x);
      bounds->min.z = std::min(bounds->min.z, p.z);
      bounds->max.z = std::max(bounds->max.z, p.z);
    }
    bounds->min.y = std::min(bounds->min.y, p.y);
    bounds->max.y = std::max(bounds->max.y, p.y);
  }
}

rcConfig ConfigFor(const NavBuildSettings& s, const Bounds& bounds) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
  cfg.maxSimplificationError = s.maxEdgeError;
  cfg.minRegionArea = static_cast<int>(s.minRegionSize * s.minRegionSize);
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionSize * s.mergeRegionSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // The navigation library's detail pass loops for ever when it takes no samples at all, so the
  // step never drops below its own least value of 0.9 cells.
  cfg.detailSampleDist = s.cellSize * std::max(s.detailSampleDistance, 0.9f);
  cfg.detailSampleMaxError = s.cellHeight * s.detailMaxError;
  cfg.bmin[0] = bounds.min.x;
  cfg.bmin[1] = bounds.min.y;
  cfg.bmin[2] = bounds.min.z;
  cfg.bmax[0] = bounds.max.x;
  cfg.bmax[1] = bounds.max.y;
  cfg.bmax[2] = bounds.max.z;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  return cfg;
}

void RasterizeWalkable(rcContext& ctx, const rcConfig& cfg, const NavBox& box, rcHeightfield& hf) {
  const BoxMesh mesh = MeshOf(box);
  std::array<unsigned char, 12> areas{};
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, mesh.verts.data(), 8, mesh.tris.data(), 12,
                          areas.data());
  rcRasterizeTriangles(&ctx, mesh.verts.data(), 8, mesh.tris.data(), areas.data(), 12, hf,
                       cfg.walkableClimb);
}

/// Where a vertical line through (x, z) enters and leaves the box, as world heights.
bool VerticalExtent(const NavBox& box, float x, float z, float* bottom, float* top) {
  const Quat toLocal = glm::conjugate(box.rotation);
  const Vec3 origin = toLocal * (Vec3(x, 0.0f, z) - box.center);
  const Vec3 dir = toLocal * kWorldUp;
  float enter = std::numeric_limits<float>::lowest();
  float leave = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 3; ++axis) {
    const float h = box.halfExtents[axis];
    if (std::abs(dir[axis]) < 1e-6f) {
      if (std::abs(origin[axis]) > h) return false;
      continue;
    }
    float t0 = (-h - origin[axis]) / dir[axis];
    float t1 = (h - origin[axis]) / dir[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (enter > leave) return false;
  *bottom = enter;
  *top = leave;
  return true;
}

// The triangles alone would leave an obstacle hollow: the floor under it, with the obstacle's
// top far overhead, would read as open ground. Each column whose centre lies inside the
// obstacle gets one solid span from its bottom to its top.
// The column of the grid's `cells` columns that world offset `offset` falls in, clamped to the
// grid while still a float: a box far larger than the grid must not overflow the conversion.
int Column(float offset, float cellSize, int cells) {
  const float column = std::floor(offset / cellSize);
  if (!(column >= 0.0f)) return 0;  // also NaN
  if (column >= static_cast<float>(cells - 1)) return cells - 1;
  return static_cast<int>(column);
}

void FillSolid(rcContext& ctx, const rcConfig& cfg, const NavBox& box, rcHeightfield& hf) {
  Bounds extent;
  Grow(&extent, box, true);
  if (extent.max.x < cfg.bmin[0] || extent.min.x > cfg.bmax[0] || extent.max.z < cfg.bmin[2] ||
      extent.min.z > cfg.bmax[2])
    return;
  const int x0 = Column(extent.min.x - cfg.bmin[0], cfg.cs, cfg.width);
  const int x1 = Column(extent.max.x - cfg.bmin[0], cfg.cs, cfg.width);
  const int z0 = Column(extent.min.z - cfg.bmin[2], cfg.cs, cfg.height);
  const int z1 = Column(extent.max.z - cfg.bmin[2], cfg.cs, cfg.height);
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      const float wx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
      const float wz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
      float bottom = 0.0f, top = 0.0f;
      if (!VerticalExtent(box, wx, wz, &bottom, &top)) continue;
      const float lo = std::floor((bottom - cfg.bmin[1]) / cfg.ch);
      const float hi = std::ceil((top - cfg.bmin[1]) / cfg.ch);
      if (!(hi >= 1.0f) || !(lo < static_cast<float>(RC_SPAN_MAX_HEIGHT))) continue;
      // Both are inside the span range once clamped as floats, so the conversions are exact.
      const int smin = static_cast<int>(std::clamp(lo, 0.0f, static_cast<float>(RC_SPAN_MAX_HEIGHT - 1)));
      const int smax =
          std::max(smin + 1, static_cast<int>(std::min(hi, static_cast<float>(RC_SPAN_MAX_HEIGHT))));
      rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin),
                static_cast<unsigned short>(smax), RC_NULL_AREA, cfg.walkableClimb);
    }
  }
}

void RasterizeObstacle(rcContext& ctx, const rcConfig& cfg, const NavBox& box, rcHeightfield& hf) {
  // The triangles catch walls thinner than a cell; the fill makes the inside solid.
  const BoxMesh mesh = MeshOf(box);
  const std::array<unsigned char, 12> areas{};  // RC_NULL_AREA: nobody stands on an obstacle
  rcRasterizeTriangles(&ctx, mesh.verts.data(), 8, mesh.tris.data(), areas.data(), 12, hf,
                       cfg.walkableClimb);
  FillSolid(ctx, cfg, box, hf);
}

void FilterSpans(rcContext& ctx, const rcConfig& cfg, rcHeightfield& hf) {
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, hf);
}

std::vector<unsigned char> PackTile(const NavBuildSettings& s, const rcConfig& cfg,
                                    rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh) {
  for (int i = 0; i < pmesh.npolys; ++i)
    pmesh.flags[i] = pmesh.areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  // Recast rounds a surface up to the next whole voxel and never gives a span less than one, so
  // a flat top on a voxel boundary comes out one voxel high: the mesh is lowered by that voxel,
  // putting the agents' feet on the floors rather than a hand above them.
  std::vector<float> detailVerts(dmesh.verts, dmesh.verts + dmesh.nverts * 3);
  for (int i = 0; i < dmesh.nverts; ++i) detailVerts[i * 3 + 1] -= cfg.ch;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = detailVerts.data();
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  std::copy(pmesh.bmin, pmesh.bmin + 3, params.bmin);
  std::copy(pmesh.bmax, pmesh.bmax + 3, params.bmax);
  params.bmin[1] -= cfg.ch;
  params.bmax[1] -= cfg.ch;
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return {};
  std::vector<unsigned char> tile(data, data + size);
  dtFree(data);
  return tile;
}

}  // namespace

// What the stages hand on to the next: each frees what the next no longer needs.
struct NavMeshBaker::Stages {
  std::vector<NavBox> walkable, obstacles;
  rcContext ctx{false};
  rcConfig cfg{};
  std::unique_ptr<rcHeightfield, HeightfieldFree> hf;
  std::unique_ptr<rcCompactHeightfield, CompactFree> chf;
  std::unique_ptr<rcContourSet, ContoursFree> contours;
  std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh;
  std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh;
  std::vector<unsigned char> tile;
  int next = 0;
  bool over = false;
};

NavMeshBaker::NavMeshBaker(const NavBuildSettings& settings) : settings_(settings) {}

NavMeshBaker::~NavMeshBaker() = default;

std::vector<unsigned char> NavMeshBaker::Bake(const std::vector<NavBox>& walkable,
                                              const std::vector<NavBox>& obstacles) {
  Begin(walkable, obstacles);
  while (!Advance()) {
  }
  return TakeTile();
}

void NavMeshBaker::Begin(const std::vector<NavBox>& walkable, const std::vector<NavBox>& obstacles) {
  stages_ = std::make_unique<Stages>();
  stages_->walkable = walkable;
  stages_->obstacles = obstacles;
}

std::vector<unsigned char> NavMeshBaker::TakeTile() {
  if (!stages_) return {};
  std::vector<unsigned char> tile = std::move(stages_->tile);
  stages_.reset();
  return tile;
}

bool NavMeshBaker::Advance() {
  if (!stages_ || stages_->over) return true;
  Stages& b = *stages_;
  rcContext& ctx = b.ctx;
  rcConfig& cfg = b.cfg;
  const NavBuildSettings& s = settings_;
  // Each stage says whether the bake goes on; one that cannot ends it with no tile.
  const auto stage = [&]() -> bool {
    switch (b.next++) {
      case 0: {  // the voxels of the floors
        if (!(s.cellSize > 0.0f && s.cellHeight > 0.0f && s.agentHeight > 0.0f && s.agentRadius >= 0.0f &&
              s.agentMaxClimb >= 0.0f && s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f))
          return false;
        Bounds bounds;
        for (const NavBox& box : b.walkable) Grow(&bounds, box, true);
        if (bounds.empty()) return false;
        for (const NavBox& box : b.obstacles) Grow(&bounds, box, false);
        // Headroom over the highest top, so its spans are seen as open ground.
        bounds.max.y += s.agentHeight;
        // Sized before the navigation library converts it to whole cells.
        const double cells = NavBuildSettings::GridCells(static_cast<double>(bounds.max.x) - bounds.min.x,
                                                        static_cast<double>(bounds.max.z) - bounds.min.z, s.cellSize);
        if (!(cells <= static_cast<double>(NavBuildSettings::kMostGridCells))) return false;
        cfg = ConfigFor(s, bounds);
        if (cfg.width <= 0 || cfg.height <= 0) return false;
        b.hf.reset(rcAllocHeightfield());
        if (!b.hf || !rcCreateHeightfield(&ctx, *b.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
          return false;
        // Floors first: an obstacle span merged onto a floor must end up unwalkable.
        for (const NavBox& box : b.walkable) RasterizeWalkable(ctx, cfg, box, *b.hf);
        return true;
      }
      case 1:  // the obstacles' voxels, then the spans nobody can stand on
        for (const NavBox& box : b.obstacles) RasterizeObstacle(ctx, cfg, box, *b.hf);
        FilterSpans(ctx, cfg, *b.hf);
        return true;
      case 2:  // the compact field, shrunk by the agent's radius
        b.chf.reset(rcAllocCompactHeightfield());
        if (!b.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.hf, *b.chf))
          return false;
        b.hf.reset();
        return cfg.walkableRadius <= 0 || rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf);
      case 3:
        return rcBuildDistanceField(&ctx, *b.chf);
      case 4:
        return rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
      case 5:
        b.contours.reset(rcAllocContourSet());
        return b.contours && rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours);
      case 6:
        b.pmesh.reset(rcAllocPolyMesh());
        if (!b.pmesh || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.pmesh)) return false;
        b.contours.reset();
        return b.pmesh->npolys != 0;
      case 7:
        b.dmesh.reset(rcAllocPolyMeshDetail());
        if (!b.dmesh ||
            !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
          return false;
        b.chf.reset();
        return true;
      default:
        b.tile = PackTile(s, cfg, *b.pmesh, *b.dmesh);
        b.over = true;
        return true;
    }
  };
  if (!stage()) {
    b.tile.clear();
    b.over = true;
  }
  return b.over;
}

}  // namespace platform
