#pragma once
// How a painter's share of the floor is written, on the bars and on the result boards alike.
#include <string>

namespace game {

/// The share of `count` pixels out of `length`, in percent, rounded to two decimals with
/// halves to even and written without trailing zeros: 25, 12.5, 3.12, 0, 100.
std::string ShareText(float count, int length);

/// A painter's line: name, " ", share, "%".
std::string ScoreText(const std::string& name, float count, int length);

}  // namespace game
