// The C library names that portable_libm.h routes, defined by the engine's portable math.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/portable_math.h"

#define BRUSHCLASH_PORTABLE_PLAIN_NAMES
#include "platform/core/portable_libm.h"

// The float names go straight to the float functions; the wrappers add no conversion through
// double.
float brushclash_sinf(float x) { return platform::Sin(x); }
float brushclash_cosf(float x) { return platform::Cos(x); }
float brushclash_tanf(float x) { return platform::Tan(x); }
float brushclash_asinf(float x) { return platform::Asin(x); }
float brushclash_acosf(float x) { return platform::Acos(x); }
float brushclash_atanf(float x) { return platform::Atan(x); }
float brushclash_atan2f(float y, float x) { return platform::Atan2(y, x); }
float brushclash_expf(float x) { return platform::Exp(x); }
float brushclash_logf(float x) { return platform::Log(x); }
float brushclash_powf(float x, float y) { return platform::Pow(x, y); }

// The double names go to functions of their own, so a double argument is not narrowed to float
// here.
double brushclash_sin(double x) { return platform::SinDouble(x); }
double brushclash_cos(double x) { return platform::CosDouble(x); }
double brushclash_tan(double x) { return platform::TanDouble(x); }
double brushclash_asin(double x) { return platform::AsinDouble(x); }
double brushclash_acos(double x) { return platform::AcosDouble(x); }
double brushclash_atan(double x) { return platform::AtanDouble(x); }
double brushclash_atan2(double y, double x) { return platform::Atan2Double(y, x); }
double brushclash_exp(double x) { return platform::ExpDouble(x); }
double brushclash_pow(double x, double y) { return platform::PowDouble(x, y); }

// A merge sort from the bottom up: runs of 1, 2, 4... elements merged through a buffer, the
// left run's element first on a tie, so equal elements keep their order.
void brushclash_qsort(void* base, std::size_t count, std::size_t size, int (*compare)(const void*, const void*)) {
  // Fewer than two elements are already in order, and elements of size zero have nothing to move.
  if (count < 2 || size == 0) return;
  auto* data = static_cast<unsigned char*>(base);
  std::vector<unsigned char> buffer(count * size);
  unsigned char* from = data;
  unsigned char* to = buffer.data();
  // Each pass merges pairs of sorted runs from one array into the other, then the two swap roles.
  // For 5 elements the passes use runs of 1, 2 and 4.
  for (std::size_t run = 1; run < count; run *= 2) {
    for (std::size_t left = 0; left < count; left += 2 * run) {
      // The last pair may be cut short: with 5 elements and run 2, left 4 gives middle 5 and end
      // 5, so the lone element is just copied.
      const std::size_t middle = std::min(left + run, count), end = std::min(left + 2 * run, count);
      std::size_t i = left, j = middle, out = left;
      while (i < middle && j < end) {
        const std::size_t take = compare(from + j * size, from + i * size) < 0 ? j++ : i++;
        std::memcpy(to + out++ * size, from + take * size, size);
      }
      // One of the two runs is used up by now, so at least one of these two copies has length
      // zero.
      std::memcpy(to + out * size, from + i * size, (middle - i) * size);
      out += middle - i;
      std::memcpy(to + out * size, from + j * size, (end - j) * size);
    }
    std::swap(from, to);
  }
  // After an odd number of passes, such as the 3 for 5 elements, the sorted data sits in the
  // buffer and has to be copied back.
  if (from != data) std::memcpy(data, from, count * size);
}
