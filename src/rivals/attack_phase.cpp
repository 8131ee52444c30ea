/*
 * Turns an attack step into the word the trace prints, with "Before" for any other value.
 */
#include "rivals/attack_phase.h"

namespace game {

std::string_view AttackPhaseName(AttackPhase phase) {
  switch (phase) {
    case AttackPhase::Before:
      return "Before";
    case AttackPhase::During:
      return "During";
    case AttackPhase::After:
      return "After";
  }
  return "Before";
}

}  // namespace game
