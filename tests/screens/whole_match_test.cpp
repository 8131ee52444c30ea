// Whole matches played by the autopilot through the headless host: the standings come every two
// seconds of play and once more after the end, the result board shows the last of them, and a
// slow frame rate plays the whole match on the small floor.
#include <cmath>

#include "platform/core/trace.h"
#include "scene/content.h"
#include "screens/share_text.h"
#include "support/match_fixture.h"

namespace {

using platform::TraceFields;
using testing_support::Events;
using testing_support::MatchOptions;
using testing_support::TempDir;

// Index of the first `event` line at or after `from`, or lines.size().
std::size_t Find(const std::vector<TraceFields>& lines, const std::string& event, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i]["event"] == event) return i;
  return lines.size();
}

// Index of the last `event` line before `before`, or lines.size().
std::size_t FindBefore(const std::vector<TraceFields>& lines, const std::string& event, std::size_t before) {
  for (std::size_t i = before; i-- > 0;)
    if (lines[i]["event"] == event) return i;
  return lines.size();
}

struct Played {
  bool timedOut = false;
  std::string how;  // for messages
};

// Plays one autopilot match and checks what the measurement shows of it, however it ended.
Played PlayAndCheck(std::uint64_t seed, int fps, int length) {
  SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(fps) + " fps");
  TempDir data;
  hosts::HeadlessOptions options = MatchOptions(data, seed, fps);
  options.autopilot = true;
  hosts::HeadlessHost host(options);
  Played played;
  EXPECT_EQ(host.Run(), 0);
  EXPECT_EQ(Events(host.trace(), "summary").size(), 1u);
  // The run stops a second after the result shows; the cycle that was waiting may be due later.
  host.StepFrames(3 * fps);
  const std::vector<TraceFields>& lines = host.trace().lines();
  const std::string& you = game::GameManager::selectedLevel->playerName;
  const std::size_t painters = 1 + game::GameManager::selectedLevel->enemies.size();

  const auto states = Events(host.trace(), "state");
  if (states.size() < 3) {
    ADD_FAILURE() << "the match did not end";
    return played;
  }
  EXPECT_EQ(states[1]["state"], "Play");
  const std::string result = states[2]["state"];
  bool knockedOut = false;
  for (const auto& k : Events(host.trace(), "knockout")) knockedOut |= k["by"] == "rival";
  const double levelTime = host.content().match.levelTime;
  // The countdown runs from the press; the result follows its end 0.7 s later.
  const double playedFor = states[2]["time"].get<double>() - states[1]["time"].get<double>();
  played.timedOut = !knockedOut && std::abs(playedFor - (levelTime + 0.7)) <= 2.0 / fps;
  played.how = result + " at " + std::to_string(states[2]["time"].get<double>()) + " s" +
               (knockedOut ? " (knocked out)" : "");

  // Standings every 2 s from 2 s after the press; the one after the end is the last.
  const auto standings = Events(host.trace(), "standings");
  const long play = states[1]["frame"], over = states[2]["frame"];
  const long period = 2L * fps;
  if (standings.empty()) {
    ADD_FAILURE() << "no standings in " << played.how;
    return played;
  }
  for (std::size_t i = 0; i < standings.size(); ++i) {
    SCOPED_TRACE("standings " + std::to_string(i + 1));
    EXPECT_EQ(standings[i]["frame"].get<long>(), play + period * static_cast<long>(i + 1));
    EXPECT_EQ(standings[i]["length"], length);
    const auto& entries = standings[i]["entries"];
    EXPECT_EQ(entries.size(), painters);
    double counted = 0.0, shares = 0.0;
    for (const auto& e : entries) {
      counted += e["count"].get<double>();
      shares += std::stod(game::ShareText(e["count"].get<float>(), length));
    }
    EXPECT_LE(counted, length);
    EXPECT_LE(shares, 100.0);
  }
  EXPECT_GT(standings.back()["frame"].get<long>(), over);
  EXPECT_LE(standings.back()["frame"].get<long>(), over + period);

  // The first result screen builds the board: a knock-out right after a won time-out shows the
  // win screen first, then the lose screen without a board.
  std::vector<std::string> screensShown;
  for (const auto& p : Events(host.trace(), "panel"))
    if (p["panel"] == "win" || p["panel"] == "lose") screensShown.push_back(p["panel"]);
  if (screensShown.empty()) {
    ADD_FAILURE() << "no result screen in " << played.how;
    return played;
  }
  const std::string& first = screensShown.front();
  played.how += ", " + first + " screen";

  // The board shows the standings published last before it was built.
  const std::size_t board = Find(lines, "board");
  if (board == lines.size()) {
    ADD_FAILURE() << "no board in " << played.how;
    return played;
  }
  EXPECT_EQ(Find(lines, "board", board + 1), lines.size()) << "one board per match";
  EXPECT_EQ(lines[board]["board"], first);
  const std::size_t last = FindBefore(lines, "standings", board);
  const TraceFields entries = last < lines.size() ? lines[last]["entries"] : TraceFields::array();
  const auto& rows = lines[board]["rows"];
  if (first == "lose" && knockedOut) {
    // Only the player's own row, centred and unnumbered.
    float count = 0.0f;
    for (const auto& e : entries)
      if (e["name"] == you) count = e["count"].get<float>();
    EXPECT_EQ(rows.size(), 1u);
    if (!rows.empty()) {
      EXPECT_EQ(rows[0]["text"], game::ScoreText(you, count, length));
      EXPECT_EQ(rows[0]["align"], "center");
      EXPECT_EQ(rows[0]["scale"][0].get<float>(), 1.25f);
    }
  } else {
    EXPECT_EQ(rows.size(), entries.size());
    for (std::size_t k = 0; k < std::min(rows.size(), entries.size()); ++k) {
      const std::string name = entries[k]["name"];
      EXPECT_EQ(rows[k]["text"],
                std::to_string(k + 1) + " -  " + game::ScoreText(name, entries[k]["count"].get<float>(), length));
      EXPECT_EQ(rows[k]["scale"][0].get<float>(), name == you ? 1.35f : 1.25f) << name;
      EXPECT_EQ(rows[k]["align"], "default");
    }
    if (played.timedOut && !entries.empty()) {
      EXPECT_EQ(entries[0]["name"] == you, result == "Win") << "the leader at time-out decides";
    }
  }

  // A level-finished report for every result screen, the first matching the board.
  std::vector<TraceFields> finished;
  for (const auto& r : Events(host.trace(), "report"))
    if (r["report"] == "level_finished") finished.push_back(r);
  EXPECT_EQ(finished.size(), screensShown.size());
  if (!finished.empty()) {
    EXPECT_EQ(finished[0]["won"], first == "win");
    EXPECT_EQ(finished[0]["level"], "1");
  }
  return played;
}

TEST(WholeMatchTest, AutopilotMatchesAreMeasuredEveryTwoSecondsAndTheirBoardsShowTheLastStandings) {
  struct Case {
    int fps;
    int length;  // pixels measured: the authored floor, or 512 x 512 below 35 frames per second
  };
  // Seeds are played in turn until one match runs to time-out; the ones before it ended
  // otherwise (a knock-out either way) and are checked all the same.
  constexpr std::uint64_t kSeeds = 24;
  for (const Case c : {Case{60, 1024 * 1024}, Case{30, 512 * 512}}) {
    std::vector<std::string> others;
    bool timedOut = false;
    for (std::uint64_t seed = 1; seed <= kSeeds && !timedOut; ++seed) {
      const Played played = PlayAndCheck(seed, c.fps, c.length);
      timedOut = played.timedOut;
      if (!timedOut) others.push_back("seed " + std::to_string(seed) + ": " + played.how);
      if (HasFailure()) return;
    }
    std::string seen;
    for (const std::string& o : others) seen += "\n  " + o;
    EXPECT_TRUE(timedOut) << "no autopilot match at " << c.fps << " fps ran to time-out:" << seen;
  }
}

}  // namespace
