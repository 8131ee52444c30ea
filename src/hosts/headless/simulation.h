#pragma once
// Many headless matches of one level played by the autopilot, for balancing: each match in a
// fresh data folder with its own seed, several at a time in child processes, then a table.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace hosts {

struct SimulationOptions {
  std::string contentDir;
  int level = 1;
  int matches = 20;
  std::uint64_t seed = 1;  // match i plays seed + i
  int jobs = 1;
  int fps = 60;
};

/// What one simulated match came to.
struct SimulatedMatch {
  std::uint64_t seed = 0;
  std::string result = "none";  // "win", "lose" or "none"
  double seconds = 0.0;          // game time until the result showed
  double playerShare = 0.0;      // [percent] of the floor at the last measurement
  double bestRivalShare = 0.0;   // [percent]
  int rivalsKnockedOut = 0;      // by the player
  bool playerKnockedOut = false;
  int dives = 0;
};

/// Plays one match with `seed`.
SimulatedMatch SimulateMatch(const SimulationOptions& options, std::uint64_t seed);
/// Plays every match, `progress` showing a bar; the matches come back in seed order.
std::vector<SimulatedMatch> Simulate(const SimulationOptions& options, std::ostream* progress);
/// The summary table: win rate, mean shares, knock-outs, match length.
void WriteTable(const SimulationOptions& options, const std::vector<SimulatedMatch>& matches, std::ostream& out);

}  // namespace hosts
