#include "platform/core/portable_math.h"

#include <cmath>
#include <limits>

// Each function reduces its argument to a small range with exact or nearly exact steps, then
// sums a short series by Horner's rule, all in double: the series' truncation and the rounding
// of a dozen double steps stay far below a float's last bit. Only + - * /, sqrt, and the exact
// helpers nearbyint, frexp and ldexp (which change no bit of a value but its exponent or round
// to an integer) are used, and the build turns off fused multiply-adds, so every machine takes
// the same steps to the same bits.

namespace platform {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// pi/2 in three parts, the first two of 33 bits, so that k * part is exact for any k below 2^20:
// x - k pi/2 keeps its low bits for every angle the game meets.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kPi = 3.14159265358979311600e+00;
// What kPi misses of pi.
constexpr double kPiLow = 1.22464679914735317723e-16;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// ln 2 in two parts, the first of 32 bits, for the same exact k * part.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInverseLn2 = 1.44269504088896338700e+00;

// sin r for |r| <= pi/4: the Taylor series to r^19 (the next term is below 2^-60 of the sum).
double SinSeries(double r) {
  const double r2 = r * r;
  double sum = -1.0 / 121645100408832000.0;  // -1/19!
  sum = sum * r2 + 1.0 / 355687428096000.0;  // 1/17!
  sum = sum * r2 - 1.0 / 1307674368000.0;
  sum = sum * r2 + 1.0 / 6227020800.0;
  sum = sum * r2 - 1.0 / 39916800.0;
  sum = sum * r2 + 1.0 / 362880.0;
  sum = sum * r2 - 1.0 / 5040.0;
  sum = sum * r2 + 1.0 / 120.0;
  sum = sum * r2 - 1.0 / 6.0;
  return r + r * r2 * sum;
}

// cos r for |r| <= pi/4: the Taylor series to r^20.
double CosSeries(double r) {
  const double r2 = r * r;
  double sum = 1.0 / 2432902008176640000.0;  // 1/20!
  sum = sum * r2 - 1.0 / 6402373705728000.0;  // -1/18!
  sum = sum * r2 + 1.0 / 20922789888000.0;
  sum = sum * r2 - 1.0 / 87178291200.0;
  sum = sum * r2 + 1.0 / 479001600.0;
  sum = sum * r2 - 1.0 / 3628800.0;
  sum = sum * r2 + 1.0 / 40320.0;
  sum = sum * r2 - 1.0 / 720.0;
  sum = sum * r2 + 1.0 / 24.0;
  sum = sum * r2 - 1.0 / 2.0;
  return 1.0 + r2 * sum;
}

// x = r + quadrant * pi/2 with |r| <= pi/4 (a little more for very large x).
double ReduceQuarterTurns(double x, long long& quadrant) {
  const double k = std::nearbyint(x * kTwoOverPi);
  quadrant = static_cast<long long>(std::fmod(k, 4.0));
  if (quadrant < 0) quadrant += 4;
  return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// atan t for 0 <= t <= tan(pi/12): the series t - t^3/3 + t^5/5 ... to t^29.
double AtanSeries(double t) {
  const double t2 = t * t;
  double sum = 0.0;
  for (int k = 14; k >= 1; --k) sum = sum * t2 + ((k % 2 == 0) ? 1.0 : -1.0) / (2.0 * k + 1.0);
  return t + t * t2 * sum;
}

// 2 atanh s = ln((1+s)/(1-s)) for |s| <= 0.172: the series 2(s + s^3/3 + s^5/5 ...) to s^23.
double LogSeries(double s) {
  const double s2 = s * s;
  double sum = 0.0;
  for (int k = 11; k >= 1; --k) sum = sum * s2 + 1.0 / (2.0 * k + 1.0);
  return 2.0 * (s + s * s2 * sum);
}

// e^r for |r| <= ln2/2: the Taylor series to r^15.
double ExpSeries(double r) {
  double sum = 1.0;
  for (int n = 15; n >= 1; --n) sum = 1.0 + sum * r / n;
  return sum;
}

bool IsOddInteger(double y) { return std::fmod(std::fabs(y), 2.0) == 1.0; }
bool IsInteger(double y) { return std::isfinite(y) && std::nearbyint(y) == y; }

}  // namespace

double SinDouble(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0) return x;  // keeps the sign of zero
  long long quadrant = 0;
  const double r = ReduceQuarterTurns(x, quadrant);
  switch (quadrant) {
    case 0: return SinSeries(r);
    case 1: return CosSeries(r);
    case 2: return -SinSeries(r);
    default: return -CosSeries(r);
  }
}

double CosDouble(double x) {
  if (!std::isfinite(x)) return kNaN;
  long long quadrant = 0;
  const double r = ReduceQuarterTurns(x, quadrant);
  switch (quadrant) {
    case 0: return CosSeries(r);
    case 1: return -SinSeries(r);
    case 2: return -CosSeries(r);
    default: return SinSeries(r);
  }
}

double TanDouble(double x) {
  if (!std::isfinite(x)) return kNaN;
  if (x == 0.0) return x;
  long long quadrant = 0;
  const double r = ReduceQuarterTurns(x, quadrant);
  const double s = SinSeries(r), c = CosSeries(r);
  return (quadrant % 2 == 0) ? s / c : -c / s;
}

double AtanDouble(double x) {
  if (std::isnan(x) || x == 0.0) return x;
  double t = std::fabs(x);
  const bool inverted = t > 1.0;
  if (inverted) t = 1.0 / t;
  // Above tan(pi/12), atan t = pi/6 + atan((t sqrt3 - 1) / (t + sqrt3)).
  constexpr double kTanTwelfth = 2.67949192431122696e-01;
  constexpr double kSqrt3 = 1.73205080756887719318e+00;
  constexpr double kSixthPi = 5.23598775598298815658e-01;
  double a = 0.0;
  if (t > kTanTwelfth) {
    a = kSixthPi + AtanSeries((t * kSqrt3 - 1.0) / (t + kSqrt3));
  } else {
    a = AtanSeries(t);
  }
  if (inverted) a = kHalfPi - a;
  return x < 0.0 ? -a : a;
}

double Atan2Double(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  const double sign = std::signbit(y) ? -1.0 : 1.0;
  double a = 0.0;
  if (y == 0.0) {
    a = std::signbit(x) ? kPi : 0.0;
  } else if (x == 0.0) {
    a = kHalfPi;
  } else if (std::isinf(x) && std::isinf(y)) {
    a = std::signbit(x) ? 3.0 * kPi / 4.0 : kPi / 4.0;
  } else {
    a = AtanDouble(std::fabs(y) / std::fabs(x));
    if (x < 0.0) a = (kPi - a) + kPiLow;
  }
  return sign * a;
}

double AsinDouble(double x) {
  if (!(std::fabs(x) <= 1.0)) return kNaN;
  return Atan2Double(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double AcosDouble(double x) {
  if (!(std::fabs(x) <= 1.0)) return kNaN;
  return Atan2Double(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double ExpDouble(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.8) return kInfinity;
  if (x < -745.2) return 0.0;
  const double k = std::nearbyint(x * kInverseLn2);
  const double r = (x - k * kLn2High) - k * kLn2Low;
  return std::ldexp(ExpSeries(r), static_cast<int>(k));
}

double LogDouble(double x) {
  if (std::isnan(x) || x < 0.0) return kNaN;
  if (x == 0.0) return -kInfinity;
  if (std::isinf(x)) return x;
  int exponent = 0;
  double m = std::frexp(x, &exponent);
  constexpr double kHalfSqrt2 = 7.07106781186547524401e-01;
  if (m < kHalfSqrt2) {
    m *= 2.0;
    --exponent;
  }
  const double e = exponent;
  return e * kLn2High + (e * kLn2Low + LogSeries((m - 1.0) / (m + 1.0)));
}

double PowDouble(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (x == 0.0) {
    const bool odd = IsOddInteger(y);
    if (y > 0.0) return odd ? x : 0.0;
    return (odd && std::signbit(x)) ? -kInfinity : kInfinity;
  }
  if (x < 0.0) {
    if (std::isinf(y)) return PowDouble(-x, y);
    if (!IsInteger(y)) return kNaN;
    const double magnitude = ExpDouble(y * LogDouble(-x));
    return IsOddInteger(y) ? -magnitude : magnitude;
  }
  return ExpDouble(y * LogDouble(x));
}

float Sin(float x) { return static_cast<float>(SinDouble(x)); }
float Cos(float x) { return static_cast<float>(CosDouble(x)); }
float Tan(float x) { return static_cast<float>(TanDouble(x)); }
float Asin(float x) { return static_cast<float>(AsinDouble(x)); }
float Acos(float x) { return static_cast<float>(AcosDouble(x)); }
float Atan(float x) { return static_cast<float>(AtanDouble(x)); }
float Atan2(float y, float x) { return static_cast<float>(Atan2Double(y, x)); }
float Exp(float x) { return static_cast<float>(ExpDouble(x)); }
float Log(float x) { return static_cast<float>(LogDouble(x)); }
float Pow(float x, float y) { return static_cast<float>(PowDouble(x, y)); }

}  // namespace platform
