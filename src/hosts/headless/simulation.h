#pragma once
// Many headless matches played by the autopilot, for balancing: each match in a fresh data
// folder of its own (never the player's) with its own seed, several at a time in child
// processes, then a table or the same figures as JSON.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace hosts {

struct SimulationOptions {
  std::string contentDir;
  std::vector<int> levels{1};  // the level numbers to play, in order
  bool allLevels = false;      // every level of the content (`--level all`)
  int matches = 20;            // per level
  std::uint64_t seed = 1;      // match i of each level plays seed + i
  int jobs = 1;
  int fps = 60;
  bool json = false;    // the figures as one JSON object instead of the table
  std::string pngFile;  // the final floor of the first match, as the camera sees it from above
};

/// How a match was decided.
enum class Decided { TimeOut, KnockOut, Undecided };

/// What one simulated match came to.
struct SimulatedMatch {
  std::uint64_t seed = 0;
  std::string result = "none";  // "win", "lose" or "none"
  Decided decided = Decided::Undecided;
  double seconds = 0.0;          // game time until the result showed
  double playerShare = 0.0;      // [percent] of the floor at the last measurement
  double bestRivalShare = 0.0;   // [percent]
  int rivalsKnockedOut = 0;      // by the player
  bool playerKnockedOut = false;
  int dives = 0;
  /// Every painter's share at the last measurement [percent], the player first, then the
  /// rivals in spawn order.
  std::vector<std::pair<std::string, double>> shares;
};

/// The figures of one level's matches.
struct LevelSummary {
  int level = 0;
  std::vector<SimulatedMatch> matches;
};

/// Plays one match of `level` with `seed`; writes the final floor to `pngFile` when given.
SimulatedMatch SimulateMatch(const SimulationOptions& options, int level, std::uint64_t seed,
                             const std::string& pngFile = {});
/// Plays every match of every level, showing progress on `progress` (a terminal gets a bar that
/// redraws itself, anything else a plain line now and then); matches come back in seed order.
std::vector<LevelSummary> Simulate(const SimulationOptions& options, std::ostream* progress, bool terminal);
/// The summary table: per level the win rate, how matches were decided, mean shares and the
/// spread of every painter's share, knock-outs, dives and match length.
void WriteTable(const SimulationOptions& options, const std::vector<LevelSummary>& levels, std::ostream& out);
/// The same figures as one JSON object.
void WriteJson(const SimulationOptions& options, const std::vector<LevelSummary>& levels, std::ostream& out);

}  // namespace hosts
