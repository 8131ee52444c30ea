#pragma once
// The events of the match trace, each declared once: its name, its fields in the order they are
// written, and when it is written. The engine's trace stamps every line with the match (scene
// load), the frame and the game time before these fields. README.md's trace table lists the
// same events and fields; a test holds the two together.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/trace.h"

namespace game {

struct TraceEvent {
  /// Longest list of fields an event has.
  static constexpr std::size_t kMaxFields = 5;

  constexpr TraceEvent(std::string_view name, std::initializer_list<std::string_view> fields,
                       std::string_view when)
      : name(name), when(when) {
    for (std::string_view f : fields) this->fields[fieldCount++] = f;
  }

  /// `field`, when this event writes it; a field it lacks fails to compile where the name is a
  /// constant (`kKnockout.Field("by")`), and throws otherwise.
  constexpr std::string_view Field(std::string_view field) const {
    for (std::size_t i = 0; i < fieldCount; ++i)
      if (fields[i] == field) return fields[i];
    throw std::logic_error("a trace event without that field");
  }

  std::string_view name;
  /// The first `fieldCount` entries are the fields, in the order they are written.
  std::array<std::string_view, kMaxFields> fields{};
  std::size_t fieldCount = 0;
  /// When the line is written, as README.md says it.
  std::string_view when;
};

namespace trace {

inline constexpr TraceEvent kScene{"scene", {"level"}, "each scene load: the stored level number"};
inline constexpr TraceEvent kState{"state", {"state"}, "each change of the game state"};
inline constexpr TraceEvent kPanel{"panel", {"panel"}, "each activation of a panel"};
inline constexpr TraceEvent kText{"text", {"widget", "text"}, "each change of a HUD text"};
inline constexpr TraceEvent kColor{"color", {"widget", "rgba"}, "each change of a bar's colour"};
// The analytics reports, one line each; a finished level says how it ended.
inline constexpr TraceEvent kLevelStarted{"report", {"report", "level"}, "each analytics report"};
inline constexpr TraceEvent kLevelFinished{"report", {"report", "won", "score", "level"},
                                           "each analytics report"};
inline constexpr TraceEvent kSpawn{"spawn", {"name"}, "each rival spawned, in spawn order"};
inline constexpr TraceEvent kStandings{"standings", {"length", "entries"}, "each measurement"};
inline constexpr TraceEvent kBoard{"board", {"board", "rows"}, "a result board built"};
inline constexpr TraceEvent kKnockout{"knockout", {"by", "name"}, "a knock-out"};
inline constexpr TraceEvent kAttack{"attack", {"name", "phase"}, "a rival's attack phase changes"};
inline constexpr TraceEvent kPlayer{"player", {"pos", "speed"}, "once per second of play"};
inline constexpr TraceEvent kDive{"dive", {}, "the player dives"};
inline constexpr TraceEvent kSurface{"surface", {}, "the player surfaces"};
inline constexpr TraceEvent kPushback{"pushback", {}, "the player is pushed back"};
inline constexpr TraceEvent kSplash{"splash", {}, "a splash goes up"};
inline constexpr TraceEvent kSummary{"summary", {"matches", "wins", "losses", "seed", "fps"},
                                     "the last line"};

// Values of fields that readers of the trace compare.
/// `by` of a knock-out: the player knocked a rival out, or a rival the player.
inline constexpr std::string_view kByPlayer = "player";
inline constexpr std::string_view kByRival = "rival";
/// `panel` of a panel's activation.
inline constexpr std::string_view kStartPanel = "start";
inline constexpr std::string_view kPlayPanel = "play";
inline constexpr std::string_view kWinPanel = "win";
inline constexpr std::string_view kLosePanel = "lose";

/// Every event, in README's order.
inline constexpr std::array kEvents{&kScene,  &kState,    &kPanel,   &kText,    &kColor,
                                    &kLevelStarted, &kLevelFinished, &kSpawn, &kStandings,
                                    &kBoard,  &kKnockout, &kAttack,  &kPlayer,  &kDive,
                                    &kSurface, &kPushback, &kSplash, &kSummary};

/// The fields of one line of `event`: `values` in their declared order.
template <typename... Values>
platform::TraceFields Fields(const TraceEvent& event, const Values&... values) {
  if (sizeof...(values) != event.fieldCount)
    throw std::logic_error("trace event '" + std::string(event.name) + "' takes " +
                           std::to_string(event.fieldCount) + " fields");
  platform::TraceFields fields = platform::TraceFields::object();
  std::size_t i = 0;
  ((fields[std::string(event.fields[i++])] = values), ...);
  return fields;
}

/// Writes one line of `event`; `values` fill its fields in their declared order.
template <typename... Values>
void Emit(platform::Trace& trace, const TraceEvent& event, const Values&... values) {
  trace.Emit(event.name, Fields(event, values...));
}

}  // namespace trace

}  // namespace game
