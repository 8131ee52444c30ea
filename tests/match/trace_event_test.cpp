// The trace's events are declared once in the code: README's table says the same, and a played
// match writes exactly the declared fields of each event, in their declared order.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "match/trace_event.h"
#include "support/match_fixture.h"

namespace {

using game::TraceEvent;

// Holds three accounts of the trace against each other: the events declared in code, the table in
// README.md and the lines a played match writes. The table is parsed into rows, and each declared
// event is looked up there by name. README may have other words between the fields, so only their
// order is compared, while a written line must have the declared keys and no others. The last test
// checks that the writer refuses a wrong number of fields.
struct ReadmeRow {
  std::vector<std::string> events;  // the backticked names of the first cell
  std::vector<std::string> fields;  // every backticked word of the second cell, in order
  std::string when;
};

// Pairs the backticks from left to right, going on after each closing one so that it isn't taken
// for an opening one. "`a`, then `b`" gives a and b; a last backtick without a partner is ignored.
std::vector<std::string> Backticked(const std::string& cell) {
  std::vector<std::string> out;
  for (std::size_t open = cell.find('`'); open != std::string::npos;) {
    const std::size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    out.push_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return out;
}

// Cuts spaces only. For a string that is empty or all spaces it returns an empty one, where substr
// would throw.
std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of README.md's trace table.
std::vector<ReadmeRow> ReadmeTraceTable() {
  // If the file can't be opened the loop reads nothing and the table comes back empty, which the
  // README test reports by name.
  std::ifstream in(std::string(BRUSHCLASH_CONTENT_DIR) + "/../README.md");
  std::vector<ReadmeRow> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| event | fields | when |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    // The first line that is not a table row ends the table, so later tables in the file are not
    // read.
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the event cell and not an empty string. A bar inside
    // a cell would split it in two.
    std::stringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(cell);
    if (cells.size() < 3) continue;
    rows.push_back({Backticked(cells[0]), Backticked(cells[1]), Trimmed(cells[2])});
  }
  return rows;
}

// Whether `wanted` appear in `words` in this order, others allowed between them.
bool InOrder(const std::vector<std::string_view>& wanted, const std::vector<std::string>& words) {
  std::size_t at = 0;
  for (std::string_view w : wanted) {
    while (at < words.size() && words[at] != w) ++at;
    if (at == words.size()) return false;
    // Steps past the word just matched, so a field wanted twice must appear twice. Wanted {a, b}
    // is found in {a, x, b} but not in {b, a}.
    ++at;
  }
  return true;
}

std::vector<std::string_view> FieldsOf(const TraceEvent& e) {
  // Takes the first fieldCount entries only, since the array may be longer than the event's own
  // fields.
  return {e.fields.begin(), e.fields.begin() + static_cast<std::ptrdiff_t>(e.fieldCount)};
}

TEST(TraceEventTest, ReadmesTableNamesEveryDeclaredEventWithItsFieldsInOrderAndWhen) {
  const std::vector<ReadmeRow> rows = ReadmeTraceTable();
  ASSERT_FALSE(rows.empty()) << "README.md has no trace table";
  std::set<std::string> documented, declared;
  for (const ReadmeRow& row : rows) {
    // Asserted because the lookups below read events[0] of each row.
    ASSERT_EQ(row.events.size(), 1u) << "one event per row";
    documented.insert(row.events[0]);
  }
  for (const TraceEvent* event : game::trace::kEvents) {
    declared.insert(std::string(event->name));
    const ReadmeRow* row = nullptr;
    for (const ReadmeRow& r : rows)
      if (r.events[0] == event->name) row = &r;
    ASSERT_NE(row, nullptr) << event->name << " is missing from README.md";
    EXPECT_TRUE(InOrder(FieldsOf(*event), row->fields)) << event->name << ": README.md's fields differ";
    EXPECT_EQ(row->when, event->when) << event->name;
  }
  // The loop above finds declared events that README lacks; this also finds rows for events that
  // are not declared.
  EXPECT_EQ(documented, declared);
}

TEST(TraceEventTest, EveryLineOfAPlayedMatchHasExactlyItsEventsDeclaredFieldsInOrder) {
  // Declared before the host, so the directory is removed only after the host is gone.
  testing_support::TempDir data;
  hosts::HeadlessOptions o = testing_support::MatchOptions(data, 5);
  o.autopilot = true;
  o.matches = 2;
  o.then = hosts::Then::Next;
  hosts::HeadlessHost host(o);
  ASSERT_EQ(host.Run(), 0);
  // A multimap, so that one name may be declared with several shapes; a line fits if it equals one
  // of them.
  std::multimap<std::string, std::vector<std::string>> shapes;
  for (const TraceEvent* event : game::trace::kEvents) {
    // These four keys open each line, ahead of the event's own fields.
    std::vector<std::string> keys = {"match", "frame", "time", "event"};
    for (std::string_view f : FieldsOf(*event)) keys.emplace_back(f);
    shapes.emplace(std::string(event->name), keys);
  }
  std::set<std::string> seen;
  for (const platform::TraceFields& line : host.trace().lines()) {
    const std::string event = line["event"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : line.items()) keys.push_back(key);
    bool fits = false;
    const auto [from, to] = shapes.equal_range(event);
    for (auto it = from; it != to; ++it) fits = fits || it->second == keys;
    EXPECT_TRUE(fits) << line.dump();
    seen.insert(event);
  }
  // Without this, a match that wrote few kinds of event would pass with most shapes untested.
  for (const char* common : {"scene", "state", "panel", "text", "color", "report", "spawn", "standings",
                             "board", "attack", "player", "splash", "summary"})
    EXPECT_TRUE(seen.count(common)) << common << " never came up";
}

TEST(TraceEventTest, AnEventGivenTheWrongNumberOfFieldsIsRefused) {
  platform::Trace trace;
  trace.KeepInMemory(true);
  // A knock-out takes two fields, as the last call shows, and gets one here. The refusal comes
  // before anything is written, so the trace stays empty.
  EXPECT_THROW(game::trace::Emit(trace, game::trace::kKnockout, "player"), std::logic_error);
  EXPECT_THROW(game::trace::Emit(trace, game::trace::kDive, 1), std::logic_error);
  EXPECT_TRUE(trace.lines().empty());
  game::trace::Emit(trace, game::trace::kKnockout, "player", "Rex");
  ASSERT_EQ(trace.lines().size(), 1u);
  EXPECT_EQ(trace.lines()[0]["by"], "player");
  EXPECT_EQ(trace.lines()[0]["name"], "Rex");
}

}  // namespace
