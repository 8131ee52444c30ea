#include "screens/share_text.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace game {

std::string ShareText(float count, int length) {
  // The quotient is taken in single precision, as the standings have always shown it.
  const float q = (count * 100.0f) / static_cast<float>(length);
  const double wide = static_cast<double>(q);
  // nearbyint rounds to nearest with halves to even (the default rounding mode).
  const double rounded = std::nearbyint(wide * 100.0) / 100.0;
  if (!std::isfinite(rounded)) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", rounded);
  std::string text = buffer;
  if (text == "-0") text = "0";
  return text;
}

std::string ScoreText(const std::string& name, float count, int length) {
  return name + " " + ShareText(count, length) + "%";
}

}  // namespace game
