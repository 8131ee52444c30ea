// The engine's portable math against the C library's double-precision functions (within a double's
// last bit or so of the exact value, so a fair judge of a float): how far each float function
// strays, in units of the float's last place, over the ranges the game and its physics use.
#include "platform/core/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace platform {
namespace {

// Distance in floats between `got` and the exact value `want` (a double), in units of the last
// place of the float nearest `want`.
double UlpError(float got, double want) {
  // `want` must fit a finite float. For infinity the gap below would be infinity minus infinity,
  // which is not a number.
  const float nearest = static_cast<float>(want);
  // Measures the gap upwards from the absolute value, so negative results are judged like positive
  // ones. Near 1.0 the gap is 2^-23, about 1.19e-7; an answer 6e-8 off therefore scores about 0.5.
  const float next = std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity());
  const double ulp = static_cast<double>(next) - std::fabs(static_cast<double>(nearest));
  return std::fabs(static_cast<double>(got) - want) / ulp;
}

struct UnaryCase {
  const char* name;
  std::function<float(float)> portable;
  std::function<double(double)> reference;
  float from, to;
};

// Evenly spread inputs over [from, to].
std::vector<float> Inputs(float from, float to, int count) {
  // Returns count + 1 values, both ends included. Inputs(-1, 1, 200000) runs from exactly -1 to
  // exactly 1 and never leaves the range, which asin and acos need.
  std::vector<float> inputs;
  for (int i = 0; i <= count; ++i) inputs.push_back(from + (to - from) * static_cast<float>(i) / count);
  return inputs;
}

TEST(PortableMath, EachFunctionIsWithinOneFloatUlpOfTheExactValue) {
  // The ranges keep the reference values measurable. exp(-87), about 1.6e-38, and exp(88), about
  // 1.7e38, are still normal finite floats, and tan stops at 1.5, short of its pole near 1.5708.
  // Narrow second ranges sample more densely where results are near zero or change quickly.
  const UnaryCase cases[] = {
      {"sin", Sin, [](double x) { return std::sin(x); }, -400.0f, 400.0f},
      {"sin (small)", Sin, [](double x) { return std::sin(x); }, -0.01f, 0.01f},
      {"cos", Cos, [](double x) { return std::cos(x); }, -400.0f, 400.0f},
      {"tan", Tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
      {"asin", Asin, [](double x) { return std::asin(x); }, -1.0f, 1.0f},
      {"acos", Acos, [](double x) { return std::acos(x); }, -1.0f, 1.0f},
      {"atan", Atan, [](double x) { return std::atan(x); }, -1000.0f, 1000.0f},
      {"atan (near 0)", Atan, [](double x) { return std::atan(x); }, -2.0f, 2.0f},
      {"exp", Exp, [](double x) { return std::exp(x); }, -87.0f, 88.0f},
      {"exp (small)", Exp, [](double x) { return std::exp(x); }, -1.0f, 1.0f},
      {"log", Log, [](double x) { return std::log(x); }, 1e-6f, 1000.0f},
      {"log (near 1)", Log, [](double x) { return std::log(x); }, 0.5f, 2.0f},
  };
  for (const UnaryCase& c : cases) {
    double worst = 0.0;
    float worstAt = 0.0f;
    for (const float x : Inputs(c.from, c.to, 200000)) {
      // Both functions get the same input: widening the float x to double is exact, so the error
      // measured is that of the result alone.
      const double error = UlpError(c.portable(x), c.reference(x));
      if (error > worst) {
        worst = error;
        worstAt = x;
      }
    }
    // Printed when the test passes too, so a loss of accuracy shows before it reaches the limit.
    std::cout << "portable " << c.name << ": at most " << worst << " float ulp (at " << worstAt << ")\n";
    EXPECT_LE(worst, 1.0) << c.name << " at " << worstAt;
  }
}

TEST(PortableMath, Atan2IsWithinOneFloatUlpInEveryQuadrant) {
  double worst = 0.0;
  for (int i = -300; i <= 300; ++i) {
    for (int j = -300; j <= 300; ++j) {
      const float y = static_cast<float>(i) * 0.37f, x = static_cast<float>(j) * 0.29f;
      // The grid crosses both axes, and only the origin is left out. There the answer depends on
      // the signs of the zeros, which the edge cases below test bit by bit.
      if (x == 0.0f && y == 0.0f) continue;
      worst = std::max(worst, UlpError(Atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x))));
    }
  }
  std::cout << "portable atan2: at most " << worst << " float ulp\n";
  EXPECT_LE(worst, 1.0);
}

TEST(PortableMath, PowIsWithinOneFloatUlpForTheBasesAndPowersOfPlay) {
  double worst = 0.0;
  for (int i = 1; i <= 400; ++i) {
    for (int j = -200; j <= 200; ++j) {
      const float x = static_cast<float>(i) * 0.05f, y = static_cast<float>(j) * 0.1f;
      const double want = std::pow(static_cast<double>(x), static_cast<double>(y));
      // UlpError needs a reference within the normal floats. Above the largest one the gap is not
      // a number, and below the smallest normal one it no longer shrinks with the value.
      if (std::fabs(want) > std::numeric_limits<float>::max() || std::fabs(want) < std::numeric_limits<float>::min())
        continue;
      worst = std::max(worst, UlpError(Pow(x, y), want));
    }
  }
  std::cout << "portable pow: at most " << worst << " float ulp\n";
  EXPECT_LE(worst, 1.0);
}

// Compares the stored bits, because == calls 0 and -0 equal and the edge cases must tell them
// apart. memcpy reads the bits without breaking the aliasing rules.
bool SameBits(float a, float b) {
  std::uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

TEST(PortableMath, EdgeCasesAreTheCLibrarys) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Rounded to the nearest float. Halving or quartering it is exact in binary, so kPi / 2 and kPi
  // / 4 can be compared bit by bit as well.
  constexpr float kPi = 3.14159265358979f;
  struct Case {
    const char* what;
    float got, want;
  };
  // The sign of a zero carries meaning: atan2 of 0 and -1 is pi, of -0 and -1 it is -pi. exp(100),
  // about 2.7e43, is too large for a float and becomes infinity, and pow(1, nan) is 1 although one
  // argument is not a number.
  const Case cases[] = {
      {"sin 0", Sin(0.0f), 0.0f},
      {"sin -0", Sin(-0.0f), -0.0f},
      {"cos 0", Cos(0.0f), 1.0f},
      {"tan -0", Tan(-0.0f), -0.0f},
      {"atan -0", Atan(-0.0f), -0.0f},
      {"asin -0", Asin(-0.0f), -0.0f},
      {"atan2(0, 1)", Atan2(0.0f, 1.0f), 0.0f},
      {"atan2(-0, 1)", Atan2(-0.0f, 1.0f), -0.0f},
      {"atan2(0, -1)", Atan2(0.0f, -1.0f), kPi},
      {"atan2(-0, -1)", Atan2(-0.0f, -1.0f), -kPi},
      {"atan2(0, -0)", Atan2(0.0f, -0.0f), kPi},
      {"atan2(1, 0)", Atan2(1.0f, 0.0f), kPi / 2.0f},
      {"atan2(-1, 0)", Atan2(-1.0f, 0.0f), -kPi / 2.0f},
      {"atan2(inf, inf)", Atan2(kInf, kInf), kPi / 4.0f},
      {"atan2(1, -inf)", Atan2(1.0f, -kInf), kPi},
      {"atan(inf)", Atan(kInf), kPi / 2.0f},
      {"acos 1", Acos(1.0f), 0.0f},
      {"acos -1", Acos(-1.0f), kPi},
      {"asin 1", Asin(1.0f), kPi / 2.0f},
      {"exp 0", Exp(0.0f), 1.0f},
      {"exp -inf", Exp(-kInf), 0.0f},
      {"exp 100", Exp(100.0f), kInf},
      {"log 1", Log(1.0f), 0.0f},
      {"log 0", Log(0.0f), -kInf},
      {"log inf", Log(kInf), kInf},
      {"pow(2, 10)", Pow(2.0f, 10.0f), 1024.0f},
      {"pow(-2, 3)", Pow(-2.0f, 3.0f), -8.0f},
      {"pow(-2, 2)", Pow(-2.0f, 2.0f), 4.0f},
      {"pow(0, 2)", Pow(0.0f, 2.0f), 0.0f},
      {"pow(0, -1)", Pow(0.0f, -1.0f), kInf},
      {"pow(x, 0)", Pow(123.0f, 0.0f), 1.0f},
      {"pow(1, nan)", Pow(1.0f, std::nanf("")), 1.0f},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameBits(c.got, c.want)) << c.what << ": " << c.got << ", not " << c.want;

  // Arguments outside a function's domain, such as acos(1.5) or a negative base with a fractional
  // power. These are checked with isnan, since a NaN has many bit patterns and SameBits would
  // insist on one.
  const float nans[] = {Sin(kInf), Cos(-kInf), Acos(1.5f), Asin(-1.01f), Log(-1.0f), Pow(-2.0f, 0.5f),
                        Atan2(std::nanf(""), 1.0f)};
  for (const float n : nans) EXPECT_TRUE(std::isnan(n));
}

}  // namespace
}  // namespace platform
