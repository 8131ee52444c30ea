#pragma once
#include <cstdint>
#include <string_view>

namespace game {

enum class AttackPhase : std::int32_t { Before = 0, During = 1, After = 2 };

/// "Before", "During" or "After".
std::string_view AttackPhaseName(AttackPhase phase);

}  // namespace game
