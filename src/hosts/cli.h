#pragma once
// The command line of brushclash: parsed into what the hosts need, or rejected with one clear
// reason.
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/simulation.h"

namespace hosts {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool simulate = false;  // `brushclash simulate ...`
  std::string checkTraceFile;  // `brushclash check-trace FILE`
  SimulationOptions simulation;
  std::optional<int> level;  // stored as the current level before the run
  std::string inputFile;
  bool seedGiven = false, fpsGiven = false;  // --seed, --fps on the command line
  std::string traceFile;
  HeadlessOptions options;
  // The window (without --headless).
  bool hasWindow = false;          // `--has-window`: only say whether a window can be opened
  std::string screenshotFile;      // draw some frames, write this PNG, end
  std::optional<int> afterFrames;  // how many frames a screenshot run draws
  bool gizmos = false;             // show what the rivals see
  bool mute = false;               // no sound this run
};

/// Parses the arguments after the program name; bad arguments throw std::invalid_argument.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

/// Loads --input's script into the options and plays by the terms it names: its seed, its
/// first match's level (held, never stored) and its frame rate, unless the command line gives
/// the same. A flag that says otherwise throws std::invalid_argument naming both.
void LoadInputScript(CommandLine& cl);

/// The text of --help.
std::string HelpText();

}  // namespace hosts
