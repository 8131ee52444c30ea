/*
 * Holds each path of the paint classifier to one set of counts: how many floor pixels belong to
 * the player and how many to the rival at each standings position. Small floors with counts worked
 * out by hand check the reference classifier first; larger generated floors then take the
 * reference's answer as the expected one. Both kinds go through ExpectEveryPathGives, which runs
 * the paths one by one and then the plain entry point. The last tests cover floors painted in a
 * single colour, long enough to strain the counters.
 */
#include "territory/paint_classifier.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/render/color.h"

namespace {

using game::ClassifyPaint;
using game::ClassifyPaintOn;
using game::ClassifyPaintReference;
using game::PaintKernel;
using game::PaintTally;
using platform::Color32;

// Listed without asking what the machine supports, so ClassifyPaintOn has to give right counts for
// each of these wherever the test runs.
constexpr PaintKernel kEveryPath[] = {PaintKernel::Portable, PaintKernel::Sse2,
                                      PaintKernel::Avx2, PaintKernel::Avx512,
                                      PaintKernel::WasmSimd128};

// No painter in these tables has red 200 together with blue 200, so a bare pixel counts for
// nobody.
constexpr Color32 kBareFloor{200, 200, 200, 255};
constexpr Color32 kPlayer{230, 12, 40, 255};
// The seven differ from each other and from kPlayer in red or blue. An index here is also the
// index in PaintTally::rivals when the list is passed unchanged.
const std::vector<Color32> kSevenRivals{{20, 200, 230, 255}, {250, 30, 250, 255},
                                        {0, 180, 0, 255},    {255, 255, 255, 255},
                                        {128, 60, 0, 255},   {1, 1, 254, 255},
                                        {90, 0, 91, 255}};

// Keeps red and blue, the two channels that decide whose paint a pixel is, so the result still
// belongs to the same painter whatever green and alpha become.
Color32 WithShade(Color32 map, std::uint8_t green, std::uint8_t alpha) {
  return {map.r, green, map.b, alpha};
}

std::string Describe(const PaintTally& t) {
  std::string text = "player " + std::to_string(t.player) + ", rivals";
  for (const float r : t.rivals) text += " " + std::to_string(r);
  return text;
}

// Failures are expectations, not assertions, so one wrong path does not hide the results of the
// others. The path is printed as its enum number.
void ExpectEveryPathGives(const PaintTally& expected, const std::vector<Color32>& floor,
                          Color32 player, const std::vector<Color32>& rivals) {
  for (const PaintKernel path : kEveryPath) {
    const PaintTally got = ClassifyPaintOn(path, floor, player, rivals);
    EXPECT_EQ(got, expected) << "path " << static_cast<int>(path) << ": " << Describe(got)
                             << " instead of " << Describe(expected);
  }
  // The entry point without a path argument must agree too, whichever path it takes.
  EXPECT_EQ(ClassifyPaint(floor, player, rivals), expected);
}

// --- Small floors whose counts can be read off the fixture -------------------------------------

struct Expectation {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<Color32> floor;
  Color32 player;
  std::vector<Color32> rivals;
  // Rivals are in the order of `rivals` above; positions left out of the braces are zero.
  PaintTally expected;
};

void PrintTo(const Expectation& e, std::ostream* out) { *out << e.name; }

std::vector<Expectation> Expectations() {
  const Color32 r0 = kSevenRivals[0], r1 = kSevenRivals[1], r2 = kSevenRivals[2];
  // Red 77 with blue 77 matches none of the seven, so this paint can only be claimed through the
  // eighth entry.
  const Color32 eighth{77, 77, 77, 255};
  std::vector<Color32> eightRivals = kSevenRivals;
  eightRivals.push_back(eighth);
  // Red 230 and blue 40 as in kPlayer. In the first case this rival stands at position 1, yet both
  // such pixels go to the player, because the player is matched before any rival.
  const Color32 likePlayer = WithShade(kPlayer, 99, 10);
  // Stands at position 2, ahead of the real r0 at position 3, in the shared-colour case: all three
  // r0 pixels go to position 2 and position 3 stays at zero.
  const Color32 likeR0 = WithShade(r0, 3, 4);

  return {
      {"pixel_matching_player_and_rival_counts_for_player",
       {kPlayer, kPlayer, r1},
       kPlayer,
       {r0, likePlayer, r1},
       {2, {0, 0, 1}}},
      {"earlier_standings_position_wins_a_shared_colour",
       {r0, r0, r0, r2},
       kPlayer,
       {r2, r1, likeR0, r0},
       {0, {1, 0, 3, 0}}},
      {"green_and_alpha_are_ignored",
       {WithShade(kPlayer, 0, 0), WithShade(kPlayer, 255, 255), WithShade(r2, 77, 0)},
       kPlayer,
       {r0, r1, r2},
       {2, {0, 0, 1}}},
      {"one_step_off_in_red_or_blue_belongs_to_nobody",
       {{231, 12, 40, 255}, {229, 12, 40, 255}, {230, 12, 41, 255}, {230, 12, 39, 255},
        {40, 12, 230, 255}},
       kPlayer,
       {r0, r1, r2},
       {0, {0, 0, 0}}},
      {"paint_of_an_eighth_rival_belongs_to_nobody",
       {eighth, eighth, kSevenRivals[6], kBareFloor},
       kPlayer,
       eightRivals,
       {0, {0, 0, 0, 0, 0, 0, 1}}},
      {"with_three_rivals_only_those_three_count",
       {r0, r1, r2, kSevenRivals[3], kSevenRivals[4], r2},
       kPlayer,
       {r0, r1, r2},
       {0, {1, 1, 2}}},
      {"counts_follow_the_current_standings_order",
       {r0, r1, r1, r2, r2, r2},
       kPlayer,
       {r2, r0, r1},
       {0, {3, 1, 2}}},
      {"black_transparent_pixels_count_for_a_black_map_colour",
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {255, 0, 255, 0}},
       {255, 0, 255, 255},
       {{0, 9, 0, 255}, r1, r2},
       {1, {2, 0, 0}}},
      {"empty_floor_counts_nothing", {}, kPlayer, kSevenRivals, {}},
      {"no_rivals_counts_only_the_player", {kPlayer, r0}, kPlayer, {}, {1, {}}},
  };
}

class PaintClassifierExpectation : public ::testing::TestWithParam<Expectation> {};

TEST_P(PaintClassifierExpectation, CountsEachPainter) {
  const Expectation& c = GetParam();
  // The reference is checked against the hand-made counts here because the generated floors below
  // rely on it.
  EXPECT_EQ(ClassifyPaintReference(c.floor, c.player, c.rivals), c.expected)
      << Describe(ClassifyPaintReference(c.floor, c.player, c.rivals));
  ExpectEveryPathGives(c.expected, c.floor, c.player, c.rivals);
}

INSTANTIATE_TEST_SUITE_P(SmallFloors, PaintClassifierExpectation,
                         ::testing::ValuesIn(Expectations()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Generated floors held to the reference ----------------------------------------------------

struct Generated {
  const char* name;
  Color32 player;
  std::vector<Color32> rivals;
  std::size_t pixels;
  // Fixes the generator's start, so a failing floor comes back on the next run.
  std::uint32_t seed;
};

// Test listings name the floor instead of dumping its bytes.
void PrintTo(const Generated& g, std::ostream* out) { *out << g.name << ", " << g.pixels << " pixels"; }

// Painters' colours with random shading, colours one step off a painter's in red or blue, colours
// that keep a painter's low four bits of red or blue but not the high four, random colours, and the
// bare floor, in about equal parts.
std::vector<Color32> MixedFloor(const Generated& g) {
  std::mt19937 random(g.seed);
  std::vector<Color32> painters{g.player};
  painters.insert(painters.end(), g.rivals.begin(), g.rivals.end());
  const auto byte = [&random] { return static_cast<std::uint8_t>(random() & 0xFF); };

  std::vector<Color32> floor(g.pixels);
  for (Color32& c : floor) {
    // Drawn from all the rivals given, so with nine of them the eighth and ninth also leave paint
    // that must count for nobody.
    const Color32 near = painters[random() % painters.size()];
    switch (random() % 5) {
      case 0: c = WithShade(near, byte(), byte()); break;
      case 1:
        // Adding 255 to a byte wraps to one less: blue 40 becomes 295, kept as 39.
        c = near;
        (random() % 2 ? c.r : c.b) += (random() % 2 ? 1 : 255);
        break;
      case 2: c = {byte(), byte(), byte(), byte()}; break;
      case 3:
        // The mask runs from 0x10 to 0xF0 and is never zero, so the high four bits must change:
        // red 230 (0xE6) with mask 0x10 becomes 246 (0xF6). A path comparing low bits alone would
        // miscount it.
        c = near;
        (random() % 2 ? c.r : c.b) ^= static_cast<std::uint8_t>((1 + random() % 15) << 4);
        break;
      default: c = kBareFloor; break;
    }
  }
  return floor;
}

std::vector<Generated> GeneratedFloors() {
  const std::vector<Color32>& r = kSevenRivals;
  std::vector<Generated> cases;
  // Lengths around every path's step and counter flush, so each remainder loop takes a turn.
  const std::size_t lengths[] = {1, 7, 8, 15, 16, 17, 31, 33, 1023 * 3, 4080, 4096 + 17,
                                 524280 + 9};
  // The length doubles as the seed, giving each length its own floor.
  for (const std::size_t n : lengths) {
    cases.push_back({"seven_rivals", kPlayer, r, n, static_cast<std::uint32_t>(n)});
  }
  // Rival 0's colour returns at positions 2 and 5 and rival 1's at 4; those later positions must
  // stay at zero.
  const Color32 r0Shade = WithShade(r[0], 1, 2), playerShade = WithShade(kPlayer, 3, 4);
  cases.push_back({"rivals_sharing_colours", kPlayer,
                   {r[0], r[1], r0Shade, r[3], r[1], r0Shade, r[6]}, 1023 * 3, 11});
  cases.push_back({"rivals_sharing_the_player_colour", kPlayer,
                   {playerShade, r[1], r[2], playerShade, r[4], r[5], r[6]}, 1023 * 3, 12});
  // The player takes every match, so all seven rival counts must be zero.
  cases.push_back({"every_rival_has_the_player_colour", kPlayer,
                   std::vector<Color32>(7, playerShade), 4096 + 17, 13});
  cases.push_back({"nine_rivals", kPlayer,
                   {r[0], r[1], r[2], r[3], r[4], r[5], r[6], {77, 77, 77, 255}, {5, 5, 5, 5}},
                   1023 * 3, 14});
  cases.push_back({"three_rivals", kPlayer, {r[0], r[1], r[2]}, 1023 * 3, 15});
  cases.push_back({"one_rival", kPlayer, {r[3]}, 17, 16});
  // The levels' own colours, whose low four bits of blue differ between all painters, and a set
  // whose blues share their low four bits but whose reds do not.
  const Color32 levelPlayer{33, 118, 255, 255};
  const std::vector<Color32> levelRivals{{230, 57, 70, 255},  {255, 146, 0, 255},
                                         {76, 201, 62, 255},  {142, 68, 173, 255},
                                         {250, 205, 20, 255}, {255, 99, 178, 255},
                                         {18, 170, 156, 255}};
  for (const std::size_t n : {std::size_t{1023 * 3}, std::size_t{524280 + 9}}) {
    cases.push_back({"level_colours", levelPlayer, levelRivals, n, static_cast<std::uint32_t>(n)});
  }
  cases.push_back({"level_colours_three_rivals", levelPlayer,
                   {levelRivals[2], levelRivals[4], levelRivals[6]}, 4096 + 17, 18});
  // Rival 4 shares the player's blue 16 and differs only in red, 6 against 1. The reds end in 1 to
  // 8 in their low four bits, as 243 is 0xF3 and 200 is 0xC8.
  cases.push_back({"blues_alike_in_their_low_bits", {1, 0, 16, 255},
                   {{2, 9, 32, 255}, {243, 9, 48, 255}, {4, 9, 0, 255}, {85, 9, 240, 255},
                    {6, 9, 16, 7}, {7, 9, 17, 255}, {200, 9, 112, 255}},
                   4096 + 17, 19});
  // One step up from 255 wraps to 0 here, so the player's colour nudged in red becomes rival 2's
  // and nudged in blue becomes rival 1's.
  cases.push_back({"extreme_channels", {255, 0, 255, 0},
                   {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {128, 0, 128, 0}},
                   4096 + 17, 17});
  return cases;
}

class PaintClassifierGenerated : public ::testing::TestWithParam<Generated> {};

TEST_P(PaintClassifierGenerated, EveryPathAgreesWithTheReference) {
  const Generated& g = GetParam();
  const std::vector<Color32> floor = MixedFloor(g);
  const PaintTally expected = ClassifyPaintReference(floor, g.player, g.rivals);
  ExpectEveryPathGives(expected, floor, g.player, g.rivals);
}

INSTANTIATE_TEST_SUITE_P(MixedFloors, PaintClassifierGenerated,
                         ::testing::ValuesIn(GeneratedFloors()), [](const auto& info) {
                           // The pixel count is needed in the name because seven_rivals and
                           // level_colours occur with several lengths.
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.pixels);
                         });

// --- Floors covered by one painter -------------------------------------------------------------

TEST(PaintClassifier, FloorCoveredByOneRivalCountsEveryPixelForIt) {
  // 1100 x 1000: past every path's counter flush, with shading that varies per pixel.
  std::vector<Color32> floor(1100 * 1000);
  // Green takes the low byte of the index and alpha the next, so all 65536 pairs of the two
  // appear, and none may change the owner.
  for (std::size_t i = 0; i < floor.size(); ++i) {
    floor[i] = WithShade(kSevenRivals[6], static_cast<std::uint8_t>(i),
                         static_cast<std::uint8_t>(i >> 8));
  }
  PaintTally expected;
  // 1100000 is below 2^24, so the float holds it exactly.
  expected.rivals[6] = static_cast<float>(floor.size());
  EXPECT_EQ(ClassifyPaintReference(floor, kPlayer, kSevenRivals), expected);
  ExpectEveryPathGives(expected, floor, kPlayer, kSevenRivals);
}

#if defined(__wasm__)
TEST(PaintClassifier, TheBrowserBuildMeasuresWithSimd) {
  // Built without WebAssembly's SIMD, the tables above would check the portable loop twice.
  EXPECT_TRUE(game::RunsPaintKernel(PaintKernel::WasmSimd128));
  EXPECT_EQ(game::WidestPaintKernel(), PaintKernel::WasmSimd128);
}
#endif

TEST(PaintClassifier, CountsStopGrowingWhereAFloatCountDoes) {
  // 2^24 + 3 player pixels: a float incremented by 1 stays at 2^24.
  const std::vector<Color32> floor((std::size_t{1} << 24) + 3, kPlayer);
  PaintTally expected;
  // 2^24 + 1 has no float of its own and rounds back to 2^24, so counting by ones stops there. A
  // path that counted in integers and converted 16777219 at the end would give 16777220 and fail.
  expected.player = 16777216.0f;
  EXPECT_EQ(ClassifyPaintReference(floor, kPlayer, kSevenRivals), expected);
  ExpectEveryPathGives(expected, floor, kPlayer, kSevenRivals);
}

}  // namespace
