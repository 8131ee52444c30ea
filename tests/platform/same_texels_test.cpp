/*
 * Checks the texel comparison against std::memcmp and the texel copy against a buffer prefilled
 * with a marker colour. Both tests run over the same list of row lengths and start offsets, so the
 * block steps and the leftovers after them are reached from several alignments.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace {

using platform::Color32;

// Rows of every length around the sixteen- and sixty-four-byte steps, from an address off the
// vector alignment too.
struct RowCase {
  std::string name;
  std::size_t texels;
  std::size_t offset;  // texels before the row in its buffer
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SameTexelsTest : public ::testing::TestWithParam<RowCase> {};

std::vector<Color32> Row(std::size_t n) {
  std::vector<Color32> row(n);
  // The factors make neighbouring texels differ, {0, 1, 2, 255} then {7, 14, 31, 255}, so a row
  // shifted by one texel does not compare equal.
  for (std::size_t i = 0; i < n; ++i)
    row[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13 + 1),
              static_cast<std::uint8_t>(i * 29 + 2), 255};
  return row;
}

// A byte off in each channel of each texel in turn.
TEST_P(SameTexelsTest, AnswersAsMemcmpDoesForEveryByteThatDiffers) {
  const RowCase& c = GetParam();
  std::vector<Color32> a = Row(c.offset + c.texels), b = a;
  const Color32* pa = a.data() + c.offset;
  const Color32* pb = b.data() + c.offset;
  EXPECT_TRUE(platform::SameTexels(pa, pb, c.texels));
  for (std::size_t i = 0; i < c.texels; ++i)
    for (int channel = 0; channel < 4; ++channel) {
      // Flipping the top bit changes this one byte, and flipping it again below restores it, so
      // there is a single difference at a time.
      auto* byte = reinterpret_cast<unsigned char*>(b.data() + c.offset + i) + channel;
      *byte ^= 0x80;
      ASSERT_NE(std::memcmp(pa, pb, c.texels * sizeof(Color32)), 0);
      ASSERT_FALSE(platform::SameTexels(pa, pb, c.texels)) << "texel " << i << ", channel " << channel;
      // Only the texels asked about count.
      if (i > 0) {
        ASSERT_TRUE(platform::SameTexels(pa, pb, i)) << "texel " << i;
      }
      *byte ^= 0x80;
    }
  EXPECT_TRUE(platform::SameTexels(pa, pb, c.texels));
}

TEST_P(SameTexelsTest, CopiesEveryTexelAndNothingBesides) {
  const RowCase& c = GetParam();
  const std::vector<Color32> from = Row(c.offset + c.texels + 2);
  const Color32 untouched{1, 2, 3, 4};
  std::vector<Color32> to(c.offset + c.texels + 2, untouched);
  // The target starts one texel later than the source, so the two addresses are aligned
  // differently. The texels around the copied range must keep the marker.
  platform::CopyTexels(to.data() + c.offset + 1, from.data() + c.offset, c.texels);
  for (std::size_t i = 0; i < to.size(); ++i) {
    const bool copied = i > c.offset && i <= c.offset + c.texels;
    EXPECT_EQ(to[i], copied ? from[i - 1] : untouched) << "texel " << i;
  }
}

// Sixteen bytes are 4 texels and sixty-four are 16. A row of 203 is 12 × 16 + 2 × 4 + 3, so it has
// a remainder after both steps.
INSTANTIATE_TEST_SUITE_P(
    Rows, SameTexelsTest,
    ::testing::Values(RowCase{"Empty", 0, 0}, RowCase{"One", 1, 0}, RowCase{"Three", 3, 1},
                      RowCase{"OneVector", 4, 0}, RowCase{"OneVectorAndOne", 5, 3},
                      RowCase{"FourVectorsLessOne", 15, 0}, RowCase{"FourVectors", 16, 1},
                      RowCase{"FourVectorsAndThree", 19, 2}, RowCase{"Odd", 203, 3},
                      RowCase{"FloorRow", 1024, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
