/*
 * Turns the program's arguments into a CommandLine and stops at the first bad one by throwing
 * std::invalid_argument. The first word picks the form: simulate and check-trace have their own
 * short parsing, and everything else goes through one flag loop followed by checks on combinations
 * of flags. Values pass through small checkers for numbers, seconds and paths, which return what
 * is to be stored. LoadInputScript is a second step on the parsed result: it loads the script and
 * uses the notes of which flags were given to tell a chosen value from a default.
 */
#include "hosts/cli.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/files/text_file.h"

namespace hosts {

namespace {

// Reads the whole of `text` as a T from min to max, both included. from_chars takes no leading
// space or plus sign, and no minus for an unsigned T, so those are errors. For "12x" it reads 12
// but leaves `end` at the x, which the second test refuses. A number too big for T is an error
// too, not a wrapped value.
template <typename T>
T Number(const std::string& flag, const std::string& text, T min, T max) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    throw std::invalid_argument(flag + " expects a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ", not '" + platform::Excerpt(text, 40) + "'");
  return value;
}

#if defined(__EMSCRIPTEN__)
// The browser toolchain's C++ library reads no floating-point numbers with from_chars: the same
// plain decimal form is checked here, then read by strtod.
bool ReadDecimal(const std::string& text, double* v) {
  std::size_t i = 0;
  // Steps i over a run of digits, possibly none, and says whether it moved.
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  const bool whole = digits();
  // The comma steps over the dot before the digits are counted. "5." passes by its whole part and
  // ".5" by its fraction, while "." has neither and is refused.
  const bool fraction = i < text.size() && text[i] == '.' && (++i, digits());
  if (!whole && !fraction) return false;
  // The exponent is optional, but once the e is there it needs a digit: "1e3" and "1e+3" pass,
  // "1e" and "1e+" do not.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // Text left over, such as the s of "5s", refuses the whole; strtod alone would stop there and
  // return 5.
  if (i != text.size()) return false;
  *v = std::strtod(text.c_str(), nullptr);
  return true;
}
#else
bool ReadDecimal(const std::string& text, double* v) {
  // Takes both 90.5 and 9.05e1. The reading must reach the end of the text, so "90s" is refused
  // although 90 was read.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *v, std::chars_format::general);
  return error == std::errc() && end == text.data() + text.size();
}
#endif

// Plain decimal seconds, as every other number here is read: no hexadecimal, no spaces.
double Seconds(const std::string& flag, const std::string& text) {
  double v = 0.0;
  // Written as !(v > 0) rather than v <= 0 because from_chars also reads "nan", for which both
  // comparisons are false; "inf" is caught by the upper limit.
  if (!ReadDecimal(text, &v) || !(v > 0) || v > 86400)
    throw std::invalid_argument(flag + " expects seconds above 0 (up to 86400), not '" + platform::Excerpt(text, 40) +
                                "'");
  return v;
}

// A file or folder named on the command line; an empty name would quietly mean the working
// folder, or the default one.
const std::string& Path(const std::string& flag, const std::string& text) {
  // The result is the caller's own string, not a copy, so it lives only as long as the argument
  // does.
  if (text.empty()) throw std::invalid_argument(flag + " needs a file or folder name, not an empty one");
  return text;
}

// A file the run writes when it ends must have a folder to go to, found out before the run.
const std::string& OutputFile(const std::string& flag, const std::string& text) {
  // The empty name is refused first: its parent path is empty too, which the test below takes for
  // the working folder.
  Path(flag, text);
  const std::filesystem::path folder = std::filesystem::path(text).parent_path();
  std::error_code ec;
  // A bare name such as floor.png has no parent path and goes to the working folder, so there is
  // nothing to look up. With the error code, a folder that cannot be examined counts as missing
  // instead of raising a filesystem error.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    throw std::invalid_argument(flag + " " + platform::Excerpt(text, 80) + ": the folder " +
                                platform::Excerpt(folder.string(), 80) + " does not exist");
  return text;
}

// What names one file, however it is spelt: a file that exists is its device and inode (links
// and hard links included); one that does not yet is its folder's real path and its name.
std::string FileIdentity(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0)
    return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(name, ec);
  // The file itself does not have to exist, so only its folder is resolved: from a real folder
  // /work, both out.txt and ./out.txt become "path /work/out.txt". The leading word keeps this
  // form from equalling an inode one.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(path.parent_path(), ec);
  return "path " + (folder / path.filename()).lexically_normal().string();
}

// Two of the run's files given as one would be read and overwritten, or written over each
// other: refused before anything is opened.
void RefuseSharedFiles(const std::vector<std::pair<const char*, std::string>>& files) {
  std::vector<std::pair<const char*, std::string>> named;
  for (const auto& [flag, name] : files) {
    // Flags that were not given have empty names, and two of those are no clash.
    if (name.empty()) continue;
    const std::string identity = FileIdentity(name);
    // Comparing with the earlier names only still meets each pair once, and puts the earlier flag
    // first in the message.
    for (const auto& [otherFlag, otherIdentity] : named)
      if (otherIdentity == identity)
        throw std::invalid_argument(std::string(otherFlag) + " and " + flag + " name the same file (" +
                                    platform::Excerpt(name, 80) + "): give each its own");
    named.emplace_back(flag, identity);
  }
}

}  // namespace

namespace {

// Parses the flags after the word simulate, which is why i starts at 1. --help only sets a flag
// and does not end the loop, so a bad argument after it still throws.
CommandLine ParseSimulate(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.simulate = true;
  SimulationOptions& s = cl.simulation;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Fetches the flag's value and moves i onto it, so that the loop's own ++i goes on to the next
    // flag: with --jobs at 1 and its 4 at 2, the loop continues at 3. `a` stays bound to the
    // flag's string, so messages still name the flag. The next word is taken whatever it looks
    // like: in "--png --json", --json is the file name.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") cl.help = true;
    else if (a == "--level") {
      const std::string& level = value();
      // Set anew by each --level, so the last one wins: "--level all --level 3" ends with
      // allLevels false and levels {3}. With "all", `levels` is left as it was.
      s.allLevels = level == "all";
      if (!s.allLevels) s.levels = {Number<int>(a, level, 1, 1000000)};
    } else if (a == "--json") s.json = true;
    else if (a == "--png") s.pngFile = OutputFile(a, value());
    else if (a == "--matches") s.matches = Number<int>(a, value(), 1, 100000);
    else if (a == "--seed") s.seed = Number<std::uint64_t>(a, value(), 0, std::numeric_limits<std::uint64_t>::max() / 2);
    else if (a == "--jobs") s.jobs = Number<int>(a, value(), 1, 256);
    else if (a == "--fps") s.fps = Number<int>(a, value(), 1, 1000);
    else if (a == "--content") cl.options.contentDir = Path(a, value());
    else throw std::invalid_argument("simulate: unknown argument '" + platform::Excerpt(a, 40) + "' (see --help)");
  }
  return cl;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // Only the first argument can pick a subcommand; where a later flag is expected, simulate is an
  // unknown argument.
  if (!args.empty() && args[0] == "simulate") return ParseSimulate(args);
  if (!args.empty() && args[0] == "check-trace") {
    // The size counts the word check-trace itself, so exactly one file name must follow.
    if (args.size() != 2) throw std::invalid_argument("check-trace takes one trace file (see --help)");
    CommandLine cl;
    cl.checkTraceFile = Path(args[0], args[1]);
    return cl;
  }
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") cl.help = true;
    else if (a == "--version") cl.version = true;
    else if (a == "--headless") cl.headless = true;
    else if (a == "--autopilot") cl.options.autopilot = true;
    else if (a == "--fps") cl.options.fps = Number<int>(a, value(), 1, 1000), cl.fpsGiven = true;
    else if (a == "--seed") cl.options.seed = Number<std::uint64_t>(a, value(), 0, std::numeric_limits<std::uint64_t>::max()), cl.seedGiven = true;
    else if (a == "--input") cl.inputFile = Path(a, value());
    else if (a == "--trace") cl.traceFile = OutputFile(a, value());
    else if (a == "--record") cl.options.recordFile = OutputFile(a, value());
    else if (a == "--data-dir") cl.options.dataDir = Path(a, value());
    else if (a == "--content") cl.options.contentDir = Path(a, value());
    else if (a == "--max-seconds") cl.options.maxSeconds = Seconds(a, value());
    else if (a == "--matches") cl.options.matches = Number<int>(a, value(), 1, 100000);
    else if (a == "--level") cl.level = Number<int>(a, value(), 1, 1000000);
    else if (a == "--has-window") cl.hasWindow = true;
    else if (a == "--screenshot") cl.screenshotFile = OutputFile(a, value());
    else if (a == "--after-frames") cl.afterFrames = Number<int>(a, value(), 1, 1000000);
    else if (a == "--gizmos") cl.gizmos = true;
    else if (a == "--mute") cl.mute = true;
    else if (a == "--then") {
      // Then::Stop has no word here, so after the loop Stop can only mean that --then was not
      // given.
      const std::string& then = value();
      if (then == "next") cl.options.then = Then::Next;
      else if (then == "restart") cl.options.then = Then::Restart;
      else throw std::invalid_argument("--then expects next or restart, not '" + platform::Excerpt(then, 40) + "'");
    } else {
      throw std::invalid_argument("unknown argument '" + platform::Excerpt(a, 40) + "' (see --help)");
    }
  }
  // The checks between flags wait until the loop is done, so the order in which the flags were
  // typed does not matter.
  if (cl.options.autopilot && !cl.inputFile.empty())
    throw std::invalid_argument("--autopilot and --input both steer the player: give one");
  // "--matches 3" alone thus means the same as "--matches 3 --then next". An explicit restart is
  // kept, and a single match keeps Stop.
  if (cl.options.matches > 1 && cl.options.then == Then::Stop) cl.options.then = Then::Next;
  // afterFrames is an optional: what counts here is that it was given, not its number.
  const bool window = !cl.screenshotFile.empty() || cl.afterFrames || cl.gizmos || cl.mute;
  if (cl.headless && window)
    throw std::invalid_argument(
        "--screenshot, --after-frames, --gizmos and --mute are for the window: not with --headless");
  if (cl.afterFrames && cl.screenshotFile.empty())
    throw std::invalid_argument("--after-frames says when to take a --screenshot: give one");
  RefuseSharedFiles({{"--input", cl.inputFile},
                     {"--trace", cl.traceFile},
                     {"--record", cl.options.recordFile},
                     {"--screenshot", cl.screenshotFile}});
  return cl;
}

namespace {
// A record's term taken unless the command line says otherwise.
template <typename T>
void Take(const std::optional<T>& recorded, bool given, T* value, const char* flag, const std::string& file) {
  // A script that does not name this term leaves the value alone, be it a default or from the
  // command line.
  if (!recorded) return;
  // Giving the recorded value again is allowed: for a record with seed 7, --seed 7 passes and
  // --seed 8 throws. Without `given`, a mere default that differs from the record would throw as
  // well.
  if (given && *value != *recorded)
    throw std::invalid_argument(std::string(flag) + " " + std::to_string(*value) + " differs from " + file +
                                ", recorded with " + flag + " " + std::to_string(*recorded) +
                                ": leave it out to play the recorded match");
  *value = *recorded;
}
}  // namespace

// Works on the result of ParseCommandLine and does nothing without --input. The terms are taken in
// turn, so a seed that differs is reported before a frame rate or a level.
void LoadInputScript(CommandLine& cl) {
  if (cl.inputFile.empty()) return;
  cl.options.input = InputScript::Load(cl.inputFile);
  const InputScript& script = *cl.options.input;
  Take(script.seed, cl.seedGiven, &cl.options.seed, "--seed", cl.inputFile);
  Take(script.fps, cl.fpsGiven, &cl.options.fps, "--fps", cl.inputFile);
  // The 0 is only a filler: Take compares this variable only when --level was given, and then it
  // holds that level.
  int level = cl.level.value_or(0);
  Take(script.level, cl.level.has_value(), &level, "--level", cl.inputFile);
  // The recorded level goes to options.level only when --level is absent. With --level, Take has
  // already made sure that the two are equal, and cl.level carries the number.
  if (!cl.level && script.level) cl.options.level = level;
}

// The flags and defaults are written out by hand, so a flag added to either parser, or a changed
// default, has to be edited here too.
std::string HelpText() {
  return R"(brushclash: paint the arena, dodge the rivals, own the floor.

Usage:
  brushclash [options]              play in a window: drag with the mouse (or a finger)
  brushclash --headless [options]   play without a window
  brushclash simulate [options]     many autopilot matches of one level, then a table:
      --level N|all  --matches K (default 20)  --seed S (default 1)  --jobs J (default 1)
      --fps N  --json (the figures as JSON)  --png FILE (the first match's final floor)
  brushclash check-trace FILE       check a --trace file against the trace's events:
                                    prints each line that does not fit; exit 0 when all do

Window options:
  --screenshot FILE    draw frames of 1/fps s, write the window to FILE (PNG), end
  --after-frames N     how many frames to draw before the screenshot (default 1)
  --gizmos             show the rivals' sight and reach
  --mute               no sound this run (M or the speaker button toggles it in play,
                       and that choice is remembered)
  --has-window         exit 0 when a window can be opened here, else 1
  Escape pauses (Resume, Quit); closing the window ends the game.

Options of both ways to play:
  --autopilot          a bot plays through the pointer, as a person would
  --input FILE         a scripted pointer (see README.md for the format); a record
                       plays by the seed, level and frame rate it names
  --record FILE        write the run's pointer to FILE as an input script, for
                       --input to replay; the run steps in frames of 1/fps s
  --fps N              fixed frame rate, frames of 1/N s (default 60; in a window only
                       with --autopilot, --input or --screenshot)
  --seed N             seed of the shared random generator (default 1)
  --level N            store N as the current level before playing
  --data-dir DIR       settings.json, sound.json and analytics.jsonl (default
                       $XDG_DATA_HOME/brushclash or ~/.local/share/brushclash)
  --content DIR        levels.json and scene.json (default: the game's content)
  --trace FILE         write the match trace (JSON lines) to FILE
  --help, --version

Runs the autopilot or a script plays (headless, or in a window that then closes):
  --matches K          play K matches (default 1)
  --then next|restart  after a match, press the result screen's next-level or
                       try-again control 1 s after it shows (default next)
  --max-seconds S      stop a scene after S seconds of game time (default 120);
                       with more matches to play, the scene is played again

Exit status: 0 after a normal run, 2 on bad arguments or bad content, or when no
window can be opened.
)";
}

}  // namespace hosts
