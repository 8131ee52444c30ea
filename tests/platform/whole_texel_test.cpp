#include "platform/paint/whole_texel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Zeros of both signs count as the same whole number: the capsule fill only compares the
// results and converts them to texel indices.
void ExpectSameWhole(float expected, float actual, float x) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << "at " << x;
    return;
  }
  EXPECT_EQ(expected, actual) << "at " << x;
}

TEST(WholeTexel, RoundsAsTheLibraryDoesAtEveryEdge) {
  const float inf = std::numeric_limits<float>::infinity();
  const float below = std::nextafter(platform::kWholeFloats, 0.0f);
  const float cases[] = {0.0f,   -0.0f,  0.5f,    -0.5f,  0.49999997f, -0.49999997f, 1.0f,
                         -1.0f,  1.5f,   -1.5f,   2.5f,   -2.5f,       1e-30f,       -1e-30f,
                         511.5f, 511.49997f, -0.99999994f, 0.99999994f, below,        -below,
                         platform::kWholeFloats, -platform::kWholeFloats, 1e20f, -1e20f,
                         inf,    -inf,   std::numeric_limits<float>::quiet_NaN()};
  for (const float x : cases) {
    ExpectSameWhole(std::floor(x), platform::FloorWhole(x), x);
    ExpectSameWhole(std::ceil(x), platform::CeilWhole(x), x);
  }
}

TEST(WholeTexel, RoundsAsTheLibraryDoesOverTexelCoordinates) {
  // Texel coordinates of floors up to 4096 texels and well past their edges, at random.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-6000.0f, 6000.0f);
  for (int i = 0; i < 200000; ++i) {
    const float x = coordinate(random);
    ASSERT_EQ(std::floor(x), platform::FloorWhole(x)) << "at " << x;
    ASSERT_EQ(std::ceil(x), platform::CeilWhole(x)) << "at " << x;
  }
}

}  // namespace
