// The painters' colours on the busiest level, as players with each common kind of colour
// vision see them: every two painters' paint stays apart, the player's more so, and the
// player's stays apart from every rival's in grey too. Seen through the simulation of Machado,
// Oliveira and Fernandes (2009) at full severity, in linear sRGB, and measured by CIEDE2000.
// The figures of both palettes are printed; the distinct one is held to them.
#include "look/painter_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "scene/content.h"

namespace {

using platform::Color32;
using presentation::ColorMode;
using presentation::PainterPalette;
using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

// --- Colour vision ----------------------------------------------------------------------------

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia, Grey };
// Its order fixes the first four slots of both arrays in Figures. Grey is left out because only
// the player's distance from the rivals is measured in it.
constexpr Vision kVisions[] = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia};

const char* NameOf(Vision v) {
  switch (v) {
    case Vision::Normal: return "normal vision";
    case Vision::Protanopia: return "protanopia";
    case Vision::Deuteranopia: return "deuteranopia";
    case Vision::Tritanopia: return "tritanopia";
    case Vision::Grey: return "grey";
  }
  return "";
}

// The dichromacies at severity 1.0 (Machado, Oliveira and Fernandes 2009, table 1), on linear
// RGB.
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

// Undoes the sRGB transfer curve, which the matrices and the luminance sums need. The curve has a
// straight foot: channel 10 is 0.0392 and is divided by 12.92, giving about 0.0030, while channel
// 11 is 0.0431 and already takes the power branch.
double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Each output channel is one matrix row times the colour. The clamp is needed because the rows
// have negative and above-one weights: full green under protanopia gives 1.052583 in the first
// channel and is cut to 1, and its third, -0.048116, is raised to 0.
Rgb Apply(const Matrix& m, const Rgb& c) {
  Rgb out{};
  for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
  return out;
}

// `c` as seen with `vision`, in linear sRGB; grey is the colour's luminance.
Rgb Seen(Color32 c, Vision vision) {
  // Alpha is dropped here, so two colours that differ only in alpha measure as equal.
  const Rgb rgb{Linear(c.r), Linear(c.g), Linear(c.b)};
  switch (vision) {
    case Vision::Normal: return rgb;
    case Vision::Protanopia: return Apply(kProtanopia, rgb);
    case Vision::Deuteranopia: return Apply(kDeuteranopia, rgb);
    case Vision::Tritanopia: return Apply(kTritanopia, rgb);
    case Vision::Grey: {
      const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
      // Equal channels leave a and b practically zero in ToLab, so a difference in grey comes from
      // lightness alone.
      return {y, y, y};
    }
  }
  return rgb;
}

// --- CIELAB and CIEDE2000 -----------------------------------------------------------------------

struct Lab {
  double l, a, b;
};

Lab ToLab(const Rgb& c) {
  // sRGB's primaries, white D65.
  const double x = 0.4124564 * c[0] + 0.3575761 * c[1] + 0.1804375 * c[2];
  const double y = 0.2126729 * c[0] + 0.7151522 * c[1] + 0.0721750 * c[2];
  const double z = 0.0193339 * c[0] + 0.1191920 * c[1] + 0.9503041 * c[2];
  // The cube root gives way to a straight line near black, where its slope would grow without
  // bound. Both pieces meet at t = (6/29)^3 with the value 6/29: the line gives 2/29 + 4/29.
  const auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3.0 * d * d) + 4.0 / 29.0;
  };
  // Dividing by the white point (y's is 1) makes white come out as l = 100 with a and b near 0.
  const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Sharma, Wu and Dalal (2005), with kL = kC = kH = 1.
double Ciede2000(const Lab& p, const Lab& q) {
  const double pow25 = std::pow(25.0, 7.0);
  const double cMean = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2.0;
  // Stretches a for colours close to grey: at zero mean chroma g is 0.5 and a grows by half, while
  // at high chroma g falls towards 0. The 25^7 term also keeps the quotient defined when both
  // colours are neutral.
  const double g = 0.5 * (1.0 - std::sqrt(std::pow(cMean, 7.0) / (std::pow(cMean, 7.0) + pow25)));
  const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
  const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
  // Hue angle in degrees from 0 up to 360: b = -1 with a = 0 gives -90 and so 270. A neutral
  // colour has no hue and gets 0, which the hue mean below relies on.
  const auto hue = [](double b, double a) {
    if (a == 0.0 && b == 0.0) return 0.0;
    const double h = Degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dL = q.l - p.l, dC = c2 - c1;
  double dh = 0.0;
  // If either colour is neutral the hue difference stays 0, and only lightness and chroma count.
  if (c1 * c2 != 0.0) {
    dh = h2 - h1;
    // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
    if (dh > 180.0) dh -= 360.0;
    else if (dh < -180.0) dh += 360.0;
  }
  // Turns the angle into a length comparable with dC; it keeps the sign of dh, which the cross
  // term at the end needs.
  const double dH = 2.0 * std::sqrt(c1 * c2) * std::sin(Radians(dh / 2.0));
  const double lMean = (p.l + q.l) / 2.0, cpMean = (c1 + c2) / 2.0;
  // With a neutral colour this sum stands as the mean, since the neutral hue is 0 and the sum is
  // the other colour's hue.
  double hMean = h1 + h2;
  if (c1 * c2 != 0.0) {
    // The mean must lie on the short arc between the hues. For 350 and 20 the sum 370 gives (370 -
    // 360) / 2 = 5, and for 10 and 200 the sum 210 gives (210 + 360) / 2 = 285; plain averages
    // would point the opposite way.
    if (std::abs(h1 - h2) <= 180.0) hMean = (h1 + h2) / 2.0;
    else if (h1 + h2 < 360.0) hMean = (h1 + h2 + 360.0) / 2.0;
    else hMean = (h1 + h2 - 360.0) / 2.0;
  }
  const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                   0.32 * std::cos(Radians(3.0 * hMean + 6.0)) - 0.20 * std::cos(Radians(4.0 * hMean - 63.0));
  // A bell centred on hue 275, in the blues, at most 30 degrees high. It makes rT matter there and
  // fade to almost nothing at distant hues.
  const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
  const double rC = 2.0 * std::sqrt(std::pow(cpMean, 7.0) / (std::pow(cpMean, 7.0) + pow25));
  // The lightness weight is least, 1, at a mean of 50 and about 1.75 at 100, so the same step in
  // lightness counts for less near black or white.
  const double sL = 1.0 + 0.015 * std::pow(lMean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
  const double sC = 1.0 + 0.045 * cpMean, sH = 1.0 + 0.015 * cpMean * t;
  const double rT = -std::sin(Radians(2.0 * dTheta)) * rC;
  const double l = dL / sL, c = dC / sC, h = dH / sH;
  // The last term can be negative, as it multiplies the signed chroma and hue differences.
  // Swapping p and q flips both signs and leaves the product alone, which keeps the result
  // symmetric.
  return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

double Difference(Color32 a, Color32 b, Vision vision) { return Ciede2000(ToLab(Seen(a, vision)), ToLab(Seen(b, vision))); }

TEST(ColourDifference, MatchesTheWorkedPairsOfItsAuthors) {
  // Pairs from Sharma, Wu and Dalal's test data, with their differences.
  struct Pair {
    Lab p, q;
    double expected;
  };
  // The pairs reach different branches: the second has a neutral colour, and the third has hues 0
  // and 270, so its difference wraps to -90 and its mean becomes (270 + 360) / 2 = 315.
  const Pair pairs[] = {
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
      {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
      {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Pair& pair : pairs) {
    EXPECT_NEAR(Ciede2000(pair.p, pair.q), pair.expected, 1e-4);
    EXPECT_NEAR(Ciede2000(pair.q, pair.p), pair.expected, 1e-4) << "the difference is symmetric";
  }
  // White stays white under every simulation (each matrix's rows add up to one).
  for (const Vision v : kVisions) EXPECT_NEAR(Difference({255, 255, 255, 255}, {255, 255, 255, 255}, v), 0.0, 1e-9);
  EXPECT_LT(Difference({255, 255, 255, 255}, {254, 255, 255, 255}, Vision::Protanopia), 0.5);
}

// --- The painters -------------------------------------------------------------------------------

// The painters of a level as their paint shows on the floor, the player's first.
std::vector<Color32> FloorColours(const game::Level& level, const PainterPalette& palette) {
  // Measure takes index 0 as the player, so this colour has to stay in front of the rivals'.
  std::vector<Color32> colours{palette.Display(level.mainColor)};
  for (const Color32 c : level.enemyColors) colours.push_back(palette.Display(c));
  return colours;
}

struct Figures {
  double anyTwo[4];     // the least difference between any two painters, by vision
  double playerTo[5];   // the least between the player and a rival, by vision and in grey
};

Figures Measure(const std::vector<Color32>& c) {
  Figures f{};
  for (std::size_t v = 0; v < 4; ++v) {
    // Starting values above any real difference; they survive only if there is no pair to measure.
    // Eight painters give 28 pairs, 7 of them with the player.
    f.anyTwo[v] = f.playerTo[v] = 1e9;
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = i + 1; j < c.size(); ++j) {
        const double d = Difference(c[i], c[j], kVisions[v]);
        f.anyTwo[v] = std::min(f.anyTwo[v], d);
        if (i == 0) f.playerTo[v] = std::min(f.playerTo[v], d);
      }
  }
  f.playerTo[4] = 1e9;
  for (std::size_t j = 1; j < c.size(); ++j) f.playerTo[4] = std::min(f.playerTo[4], Difference(c[0], c[j], Vision::Grey));
  return f;
}

void Print(const char* name, const Figures& f) {
  std::printf("%s palette on the busiest level:\n", name);
  for (std::size_t v = 0; v < 4; ++v)
    std::printf("  %-13s any two %5.1f   player to a rival %5.1f\n", NameOf(kVisions[v]), f.anyTwo[v], f.playerTo[v]);
  std::printf("  %-13s                 player to a rival %5.1f\n", NameOf(Vision::Grey), f.playerTo[4]);
}

class PainterPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { content_ = scene::LoadContent(BRUSHCLASH_CONTENT_DIR); }

  // Needs at least one level, since the result of the search is dereferenced. Of levels with
  // equally many enemies the first is taken, and the reference lives as long as content_.
  const game::Level& Busiest() const {
    return *std::max_element(content_->levels.begin(), content_->levels.end(),
                             [](const game::Level& a, const game::Level& b) { return a.enemies.size() < b.enemies.size(); });
  }

  std::unique_ptr<scene::Content> content_;
};

TEST_F(PainterPaletteTest, OnTheBusiestLevelTheDistinctPainterColoursStayApartForEveryColourVision) {
  const game::Level& level = Busiest();
  // Stops the test before measuring if the content's largest level changes size, because the
  // limits below are set for eight painters.
  ASSERT_EQ(level.enemies.size() + 1, 8u) << "the busiest level has eight painters";
  Print("The default", Measure(FloorColours(level, PainterPalette::Of(ColorMode::Default))));
  const Figures f = Measure(FloorColours(level, PainterPalette::Of(ColorMode::Distinct)));
  Print("The distinct", f);
  for (std::size_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(NameOf(kVisions[v]));
    EXPECT_GE(f.anyTwo[v], 12.0);
    // The player's pairs are also among those of anyTwo, so this asks more of them than the 12
    // that two rivals need.
    EXPECT_GE(f.playerTo[v], 20.0);
  }
  EXPECT_GE(f.playerTo[4], 15.0) << "in grey";
}

TEST_F(PainterPaletteTest, EveryPainterOfEveryLevelHasItsOwnDistinctColour) {
  const PainterPalette& distinct = PainterPalette::Of(ColorMode::Distinct);
  for (std::size_t k = 0; k < content_->levels.size(); ++k) {
    SCOPED_TRACE("level " + std::to_string(k + 1));
    const game::Level& level = content_->levels[k];
    // Gathers the floor and map colours of the player and the rivals, since each of them needs its
    // own entry in the palette.
    std::vector<Color32> authored{level.mainColor};
    authored.insert(authored.end(), level.enemyColors.begin(), level.enemyColors.end());
    authored.insert(authored.end(), level.enemyMapColors.begin(), level.enemyMapColors.end());
    authored.push_back(level.mainMapColor);
    for (const Color32 c : authored) {
      // Entries pair an authored colour with the one shown for it; the match is on red, green and
      // blue, without alpha.
      const bool known = std::any_of(distinct.entries().begin(), distinct.entries().end(), [&](const auto& e) {
        return e.first.r == c.r && e.first.g == c.g && e.first.b == c.b;
      });
      EXPECT_TRUE(known) << "no distinct colour for (" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    }
  }
  // Two painters never share a colour in the mode, nor does one take the clean floor's.
  const auto& entries = distinct.entries();
  // Compares the shown colours over the whole table, so painters of different levels may not share
  // one either.
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_FALSE(entries[i].second.r == entries[j].second.r && entries[i].second.g == entries[j].second.g &&
                   entries[i].second.b == entries[j].second.b);
  for (const auto& e : entries)
    for (const Vision v : kVisions) EXPECT_GE(Difference(e.second, content_->arena.floorColor, v), 12.0);
}

TEST(PainterPalette, TheDefaultModeDrawsEveryColourAsItIsAndTheDistinctOneOnlyPaintersColours) {
  // The player's colour is written out here and must be an entry of the distinct palette, or the
  // check that it changes fails. The half-transparent copy shows that the lookup disregards alpha.
  const Color32 floor{236, 232, 222, 255}, player{33, 118, 255, 255}, halfPlayer{33, 118, 255, 128};
  EXPECT_TRUE(PainterPalette::Of(ColorMode::Default).identity());
  const PainterPalette& distinct = PainterPalette::Of(ColorMode::Distinct);
  const Color32 shown = distinct.Display(floor);
  EXPECT_TRUE(shown.r == floor.r && shown.g == floor.g && shown.b == floor.b) << "the clean floor is not a painter";
  const Color32 you = distinct.Display(player), faded = distinct.Display(halfPlayer);
  EXPECT_FALSE(you.r == player.r && you.g == player.g && you.b == player.b);
  EXPECT_TRUE(faded.r == you.r && faded.g == you.g && faded.b == you.b && faded.a == 128) << "alpha is kept";
}

}  // namespace
