/*
 * Reads a trace line by line and keeps the first mismatch of each line, tagged with its line
 * number. ProblemOf puts a line through stages that rely on the earlier ones: it must parse as an
 * object, begin with the four stamp keys in order, and, when its event is declared, carry the
 * fields of one declared shape before their values are looked at. Field names and order come from
 * the game's declarations, the kinds of values from a table here. Parsing into ordered_json
 * matters, because it keeps keys in the order of the text, while plain nlohmann::json would sort
 * them.
 */
#include "hosts/headless/trace_checker.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "match/trace_event.h"

namespace hosts {

namespace {

using Json = nlohmann::ordered_json;

// What one value may be. The names and the order of each event's fields come from the game's
// own declarations; the kinds of their values are checked here.
enum class Kind { Int, Number, Bool, String, Rgba, Vec3, List };

struct FieldRule {
  std::string_view event;
  std::string_view field;
  Kind kind;
  // When the first is not empty, the only values a string may take.
  std::array<std::string_view, 4> values = {};
};

// A declared field without a row here passes with any value, so a new event field needs a row
// before its value is checked. The names must match the game's declarations exactly.
constexpr FieldRule kRules[] = {
    {"scene", "level", Kind::Int},
    {"state", "state", Kind::String, {"Start", "Play", "Win", "Lose"}},
    {"panel", "panel", Kind::String, {"start", "play", "win", "lose"}},
    {"text", "widget", Kind::String},
    {"text", "text", Kind::String},
    {"color", "widget", Kind::String},
    {"color", "rgba", Kind::Rgba},
    {"report", "report", Kind::String, {"level_started", "level_finished"}},
    {"report", "level", Kind::String},
    {"report", "won", Kind::Bool},
    {"report", "score", Kind::Number},
    {"spawn", "name", Kind::String},
    {"standings", "length", Kind::Int},
    {"standings", "entries", Kind::List},
    {"board", "board", Kind::String, {"win", "lose"}},
    {"board", "rows", Kind::List},
    {"knockout", "by", Kind::String, {"player", "rival"}},
    {"knockout", "name", Kind::String},
    {"attack", "name", Kind::String},
    {"attack", "phase", Kind::String, {"During", "After", "Before"}},
    {"player", "pos", Kind::Vec3},
    {"player", "speed", Kind::Number},
    {"summary", "matches", Kind::List},
    {"summary", "wins", Kind::Int},
    {"summary", "losses", Kind::Int},
    {"summary", "seed", Kind::Int},
    {"summary", "fps", Kind::Int},
};

const FieldRule* RuleFor(std::string_view event, std::string_view field) {
  for (const FieldRule& r : kRules)
    if (r.event == event && r.field == field) return &r;
  return nullptr;
}

// Goes by how the number is written: 3 passes, but 3.0 parses as a float and fails although it is
// whole.
bool IsInt(const Json& v) { return v.is_number_integer(); }

bool Fits(const Json& v, const FieldRule& rule) {
  switch (rule.kind) {
    case Kind::Int: return IsInt(v);
    case Kind::Number: return v.is_number();
    case Kind::Bool: return v.is_boolean();
    case Kind::String:
      return v.is_string() && (rule.values[0].empty() || std::find(rule.values.begin(), rule.values.end(),
                                                                   v.get<std::string>()) != rule.values.end());
    case Kind::Rgba:
      // The integer test comes before the range, so [255, 128, 0, 255] fits while [1.0, 0, 0, 1]
      // fails at its first component.
      return v.is_array() && v.size() == 4 &&
             std::all_of(v.begin(), v.end(), [](const Json& c) { return IsInt(c) && c >= 0 && c <= 255; });
    case Kind::Vec3:
      return v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), [](const Json& c) { return c.is_number(); });
    case Kind::List: return v.is_array();
  }
  return false;
}

// The fields after the stamp, in the order the line has them.
std::vector<std::string> FieldsOf(const Json& line) {
  std::vector<std::string> names;
  // Leaves the stamp out by name and keeps the order of the rest, which the comparison with the
  // declared shapes depends on.
  for (auto it = line.begin(); it != line.end(); ++it)
    if (it.key() != "match" && it.key() != "frame" && it.key() != "time" && it.key() != "event")
      names.push_back(it.key());
  return names;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return "[" + out + "]";
}

// The declarations of `event` (the analytics report has two shapes).
std::vector<const game::TraceEvent*> Declared(std::string_view event) {
  std::vector<const game::TraceEvent*> found;
  for (const game::TraceEvent* e : game::trace::kEvents)
    if (e->name == event) found.push_back(e);
  return found;
}

std::vector<std::string> NamesOf(const game::TraceEvent& e) {
  // Only the first fieldCount entries count as declared; copying more would make the comparison
  // with a line's fields fail.
  return {e.fields.begin(), e.fields.begin() + static_cast<std::ptrdiff_t>(e.fieldCount)};
}

// What is wrong with one line, or "" when it fits.
std::string ProblemOf(const std::string& text) {
  // With exceptions turned off, malformed text comes back as a discarded value instead of
  // throwing, so one bad line, even a blank one, becomes a problem and the reading goes on.
  const Json line = Json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) return "not a JSON object";
  const std::string_view stampNames[] = {"match", "frame", "time", "event"};
  // Counts the stamp keys matched so far. A line such as {"match":1,"frame":0} ends the loop with
  // 2, so the message names "time" as missing.
  std::size_t at = 0;
  for (auto it = line.begin(); it != line.end() && at < 4; ++it, ++at)
    if (it.key() != stampNames[at]) return "begins with " + it.key() + " where " + std::string(stampNames[at]) + " belongs";
  if (at < 4) return "has no " + std::string(stampNames[at]);
  // Indexing a const Json needs the key to exist, which the loop above has established for all
  // four stamp names.
  if (!IsInt(line["match"]) || line["match"] < 1) return "match is not a whole number from 1";
  if (!IsInt(line["frame"]) || line["frame"] < 0) return "frame is not a whole number from 0";
  if (!line["time"].is_number() || line["time"] < 0) return "time is not a number from 0";
  if (!line["event"].is_string()) return "event is not a string";

  const std::string event = line["event"];
  const std::vector<const game::TraceEvent*> declared = Declared(event);
  if (declared.empty()) return "";
  const std::vector<std::string> fields = FieldsOf(line);
  // Compares whole lists, so an extra, missing or swapped field rules a shape out.
  const auto shape = std::find_if(declared.begin(), declared.end(),
                                  [&](const game::TraceEvent* e) { return NamesOf(*e) == fields; });
  if (shape == declared.end()) {
    std::string expected;
    for (const game::TraceEvent* e : declared) expected += (expected.empty() ? "" : " or ") + Listed(NamesOf(*e));
    return event + " has fields " + Listed(fields) + ", not " + expected;
  }
  for (const std::string& f : fields) {
    const FieldRule* rule = RuleFor(event, f);
    // The shape matched, so every name in fields is a key of the line; the first value that does
    // not fit ends the check.
    if (rule && !Fits(line[f], *rule)) return event + "." + f + " has an unexpected value " + line[f].dump();
  }
  return "";
}

}  // namespace

TraceCheck CheckTrace(std::istream& trace) {
  TraceCheck check;
  std::string text;
  while (std::getline(trace, text)) {
    ++check.lines;
    // The count has already gone up, so the first line is reported as 1; blank lines count too.
    if (std::string what = ProblemOf(text); !what.empty()) check.problems.push_back({check.lines, what});
  }
  return check;
}

}  // namespace hosts
