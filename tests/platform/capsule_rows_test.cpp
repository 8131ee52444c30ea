#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/paint/capsule_fill.h"
#include "platform/paint/floor_area.h"
#include "platform/render/color.h"
#include "platform/render/render_texture.h"

namespace {

using platform::CapsuleRows;
using platform::Color32;
using platform::FloorArea;
using platform::RenderTexture;
using platform::Vec2;

constexpr Color32 kFloor{200, 200, 200, 255};
const Color32 kPaints[] = {{250, 10, 10, 255}, {10, 10, 250, 255}, {10, 200, 10, 255}};

// A stroke: capsules from each point to the next, the first filled whole and the rest extending
// the last one's end disc, as a decal paints them.
struct StrokeCase {
  std::string name;
  FloorArea area;
  float radiusMin, radiusMax;
  // Largest step between two points along x and z [world units]; 0 keeps that axis still.
  float stepX, stepZ;
  // The least share of the floor the strokes paint, so that the comparison has rows to compare.
  float paintedShare;
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

class CapsuleRowsTest : public ::testing::TestWithParam<StrokeCase> {};

std::size_t Painted(const RenderTexture& surface) {
  std::size_t n = 0;
  for (const Color32 texel : surface.pixels()) n += !(texel == kFloor);
  return n;
}

TEST_P(CapsuleRowsTest, FourRowsAtOnceLeaveExactlyTheTexelsOfOneRowAtATime) {
  const StrokeCase& c = GetParam();
  RenderTexture plain(c.area.width, c.area.height, kFloor);
  RenderTexture four(c.area.width, c.area.height, kFloor);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  const auto between = [&](float lo, float hi) { return lo + (hi - lo) * share(random); };
  for (int stroke = 0; stroke < 40; ++stroke) {
    // Strokes start a little past the floor's edges too, where the rows are clipped.
    const float marginX = 0.2f * c.area.sizeX, marginZ = 0.2f * c.area.sizeZ;
    Vec2 at(between(c.area.minX - marginX, c.area.minX + c.area.sizeX + marginX),
            between(c.area.minZ - marginZ, c.area.minZ + c.area.sizeZ + marginZ));
    const float radius = between(c.radiusMin, c.radiusMax);
    const Color32 color = kPaints[stroke % 3];
    for (int step = 0; step < 12; ++step) {
      const Vec2 next = at + Vec2(between(-c.stepX, c.stepX), between(-c.stepZ, c.stepZ));
      const bool extending = step > 0;
      const Vec2 from = extending ? at : next;
      platform::FillCapsuleRows(CapsuleRows::OneByOne, plain, c.area, from, next, radius, color, extending);
      platform::FillCapsuleRows(CapsuleRows::FourAtOnce, four, c.area, from, next, radius, color, extending);
      ASSERT_TRUE(plain.pixels() == four.pixels()) << "stroke " << stroke << ", step " << step;
      at = next;
    }
  }
  EXPECT_GE(static_cast<float>(Painted(plain)), c.paintedShare * static_cast<float>(plain.pixels().size()))
      << "the strokes must cover the floor";
}

// What a host uploads from: every texel a stroke changes lies in the columns it marks on that
// row, and the marked box is the stroke's own, not the floor's whole width.
TEST_P(CapsuleRowsTest, EachStrokeMarksTheBoxOfTexelsItChanges) {
  const StrokeCase& c = GetParam();
  RenderTexture surface(c.area.width, c.area.height, kFloor);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  const auto between = [&](float lo, float hi) { return lo + (hi - lo) * share(random); };
  const float kx = c.area.texelsPerUnitX();
  for (int stroke = 0; stroke < 24; ++stroke) {
    const float marginX = 0.2f * c.area.sizeX, marginZ = 0.2f * c.area.sizeZ;
    Vec2 at(between(c.area.minX - marginX, c.area.minX + c.area.sizeX + marginX),
            between(c.area.minZ - marginZ, c.area.minZ + c.area.sizeZ + marginZ));
    const float radius = between(c.radiusMin, c.radiusMax);
    for (int step = 0; step < 8; ++step) {
      const Vec2 next = at + Vec2(between(-c.stepX, c.stepX), between(-c.stepZ, c.stepZ));
      const bool extending = step > 0;
      const Vec2 from = extending ? at : next;
      const std::vector<Color32> before = surface.pixels();
      surface.ClearChangedRows();
      platform::FillCapsuleRows(CapsuleRows::FourAtOnce, surface, c.area, from, next, radius, kPaints[stroke % 3],
                                extending);
      const int widest = static_cast<int>(std::ceil((std::abs(next.x - from.x) + 2.0f * radius) * kx)) + 4;
      for (int y = 0; y < surface.height(); ++y) {
        int begin = 0, end = 0;
        const bool marked = surface.ChangedColumns(y, &begin, &end);
        if (marked) {
          ASSERT_LE(end - begin, widest) << "stroke " << stroke << ", step " << step << ", row " << y;
        }
        for (int x = 0; x < surface.width(); ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width()) + x;
          if (surface.pixels()[i] == before[i]) continue;
          ASSERT_TRUE(marked && begin <= x && x < end)
              << "stroke " << stroke << ", step " << step << ": texel " << x << ", " << y << " changed outside ["
              << begin << ", " << end << ")";
        }
      }
      at = next;
    }
  }
}

FloorArea Area(float minX, float minZ, float sizeX, float sizeZ, int width, int height) {
  FloorArea a;
  a.minX = minX;
  a.minZ = minZ;
  a.sizeX = sizeX;
  a.sizeZ = sizeZ;
  a.width = width;
  a.height = height;
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Floors, CapsuleRowsTest,
    ::testing::Values(
        // The arena's floor at the game's resolution, painters' brushes, a frame's run.
        StrokeCase{"ArenaFloor", Area(-15, -15, 30, 30, 1024, 1024), 0.4f, 1.3f, 0.25f, 0.25f, 0.05f},
        // Rows of an odd count on a floor away from the origin, wider than tall.
        StrokeCase{"OddFloor", Area(3.5f, -41.0f, 23, 9, 203, 77), 0.05f, 2.5f, 1.5f, 1.5f, 0.3f},
        // Runs straight along x or z: a coefficient of exactly zero in the band.
        StrokeCase{"AlongX", Area(-15, -15, 30, 30, 256, 256), 0.3f, 1.5f, 2.0f, 0.0f, 0.2f},
        StrokeCase{"AlongZ", Area(-15, -15, 30, 30, 256, 256), 0.3f, 1.5f, 0.0f, 2.0f, 0.2f},
        // A brush standing still: only its disc, once.
        StrokeCase{"Still", Area(-15, -15, 30, 30, 128, 128), 0.5f, 3.0f, 0.0f, 0.0f, 0.2f},
        // Brushes smaller than a texel and larger than the floor.
        StrokeCase{"Specks", Area(-15, -15, 30, 30, 512, 512), 0.001f, 0.03f, 0.1f, 0.1f, 0.0004f},
        StrokeCase{"Floods", Area(-2, -2, 4, 4, 64, 64), 2.0f, 9.0f, 3.0f, 3.0f, 0.9f}),
    [](const auto& info) { return info.param.name; });

}  // namespace
