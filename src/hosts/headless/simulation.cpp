/*
 * Plays many autopilot matches per level and turns them into a table or JSON. Simulate settles the
 * levels and checks the picture's path, then takes the levels one after another. Within a level
 * the matches run in this process or are dealt to forked children, which send each result back
 * through a pipe as a line of JSON. Each match is one HeadlessHost run whose trace is tallied.
 * Both writers take their numbers from the same rounded figures. A failed match, or a stop request
 * seen during play, ends the whole simulation with an exception.
 */
#include "hosts/headless/simulation.h"

#include <stb_image_write.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/stop_signal.h"
#include "platform/files/replaced_file.h"
#include "match/match_view.h"
#include "match/trace_event.h"
#include "platform/paint/paintable_texture.h"
#include "platform/render/render_texture.h"
#include "scene/content.h"

namespace hosts {

namespace {

// A count of 25 in a length of 200 gives 12.5 percent; a length of 0 gives 0 instead of a division
// by zero.
double Share(double count, double length) { return length > 0 ? count * 100.0 / length : 0.0; }

// These names travel from child to parent, where DecidedFrom turns them back, so the two functions
// must change together. DecidedFrom reads any other text as undecided.
const char* DecidedName(Decided d) {
  switch (d) {
    case Decided::TimeOut: return "time-out";
    case Decided::KnockOut: return "knock-out";
    default: return "undecided";
  }
}

Decided DecidedFrom(const std::string& name) {
  if (name == "time-out") return Decided::TimeOut;
  if (name == "knock-out") return Decided::KnockOut;
  return Decided::Undecided;
}

// Builds one match from the trace lines in memory, so the host must have run with keepTrace.
// Knockouts and dives add up over the lines, while the shares come from the last standings alone.
SimulatedMatch Tally(const platform::Trace& trace, const std::string& playerName, std::uint64_t seed) {
  SimulatedMatch m;
  m.seed = seed;
  // Points into the trace's own lines, which must stay unchanged until the shares are read below.
  const nlohmann::ordered_json* last = nullptr;
  std::vector<std::string> rivals;
  for (const auto& line : trace.lines()) {
    const std::string& event = line["event"].get_ref<const std::string&>();
    // The order of the branches matters: knockouts by the player are taken first, so the branch
    // after them sees the remaining ones and marks the player as knocked out.
    if (event == game::trace::kStandings.name) last = &line;
    else if (event == game::trace::kSpawn.name) rivals.push_back(line["name"]);
    else if (event == game::trace::kKnockout.name && line["by"] == "player") ++m.rivalsKnockedOut;
    else if (event == game::trace::kKnockout.name) m.playerKnockedOut = true;
    else if (event == game::trace::kDive.name) ++m.dives;
    else if (event == game::trace::kSummary.name) {
      // SimulateMatch asks for a single match, so its result is the first entry of the run's
      // summary.
      const auto& match = line["matches"][0];
      m.result = match["result"];
      m.seconds = match["seconds"];
    }
  }
  std::map<std::string, double> byName;
  if (last) {
    const double length = (*last)["length"];
    for (const auto& entry : (*last)["entries"]) {
      const double share = Share(entry["count"], length);
      byName[entry["name"]] = share;
      if (entry["name"] == playerName) m.playerShare = share;
      else m.bestRivalShare = std::max(m.bestRivalShare, share);
    }
  }
  // The player comes first, then the rivals in spawn order; FiguresOf groups the shares by this
  // position, not by name. A rival that is not in the last standings gets 0.
  m.shares.emplace_back(playerName, m.playerShare);
  for (const std::string& rival : rivals) m.shares.emplace_back(rival, byName.count(rival) ? byName[rival] : 0.0);
  // Without the test for empty, a match with no rivals would pass as 0 >= 0. With two rivals, a
  // win after two knockouts by the player is a knock-out, and a win after one is a time-out.
  const bool everyRivalOut = !rivals.empty() && m.rivalsKnockedOut >= static_cast<int>(rivals.size());
  if (m.result == "none") m.decided = Decided::Undecided;
  else if ((m.result == "lose" && m.playerKnockedOut) || (m.result == "win" && everyRivalOut)) m.decided = Decided::KnockOut;
  else m.decided = Decided::TimeOut;
  return m;
}

// The line format between child and parent, read back by FromJson. A field added to SimulatedMatch
// must be added to both, or matches played in jobs would lose it while those played in this
// process keep it.
nlohmann::json ToJson(const SimulatedMatch& m) {
  nlohmann::json shares = nlohmann::json::array();
  // Pairs in an array keep the painters' order; an object of this JSON type would sort them by
  // name.
  for (const auto& [name, share] : m.shares) shares.push_back({name, share});
  return {{"seed", m.seed}, {"result", m.result}, {"decided", DecidedName(m.decided)}, {"seconds", m.seconds},
          {"player", m.playerShare}, {"rival", m.bestRivalShare}, {"ko", m.rivalsKnockedOut},
          {"dead", m.playerKnockedOut}, {"dives", m.dives}, {"shares", shares}};
}

// Takes lines written by ToJson; CollectJobs sorts out the error lines before it calls this.
SimulatedMatch FromJson(const nlohmann::json& j) {
  SimulatedMatch m;
  m.seed = j["seed"];
  m.result = j["result"];
  m.decided = DecidedFrom(j["decided"]);
  m.seconds = j["seconds"];
  m.playerShare = j["player"];
  m.bestRivalShare = j["rival"];
  m.rivalsKnockedOut = j["ko"];
  m.playerKnockedOut = j["dead"];
  m.dives = j["dives"];
  for (const auto& s : j["shares"]) m.shares.emplace_back(s[0], s[1]);
  return m;
}

// The floor as the camera sees it from above: the far side (+z) on top, +x on the left.
void WriteFloorPng(const platform::RenderTexture& surface, const std::string& path) {
  const int w = surface.width(), h = surface.height();
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
  const auto& texels = surface.pixels();
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Both axes run backwards, which turns the picture by half a turn: on a 4 by 4 surface, the
      // top left pixel takes the texel at row 3, column 3.
      const platform::Color32 c = texels[static_cast<std::size_t>(h - 1 - row) * w + (w - 1 - col)];
      unsigned char* p = &rgba[(static_cast<std::size_t>(row) * w + col) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      // The surface's own alpha is dropped, so the picture is opaque.
      p[3] = 255;
    }
  // Encoded in memory, so that every write to the file is checked.
  std::string png;
  // Captures nothing, so that it converts to the plain function pointer stb takes; the string to
  // fill arrives as the context.
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  // The last argument is the length of one row in bytes, four for each pixel.
  if (!stbi_write_png_to_func(append, &png, w, h, 4, rgba.data(), w * 4))
    throw std::runtime_error("simulate: " + path + ": the floor picture cannot be encoded");
  try {
    platform::ReplacedFile(path).Write(png);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("simulate: --png ") + e.what());
  }
}

// A data folder of a match's own in the system's temporary folder, removed with the object
// however the match ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) throw std::runtime_error("simulate: no temporary folder for the matches' data (" + ec.message() + ")");
    std::string name = (base / "brushclash-sim-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs a buffer it can change, and
    // the path is taken from that buffer afterwards.
    if (::mkdtemp(name.data()) == nullptr)
      throw std::runtime_error("simulate: cannot make a data folder for a match in " + base.string() + " (" +
                               std::generic_category().message(errno) + ")");
    path_ = name;
  }
  ~ScratchFolder() {
    // The overload with an error code is used because an exception leaving a destructor would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The bar people watch; a log gets a plain line at every tenth of the way.
class Progress {
 public:
  Progress(std::ostream* out, bool terminal, int total) : out_(out), terminal_(terminal), total_(total) {}

  void Show(int level, int done) {
    // A total of 0 would divide by zero below.
    if (!out_ || total_ <= 0) return;
    if (terminal_) {
      constexpr int kWidth = 30;
      // With 45 of 90 matches done, 15 of the 30 places are filled. The carriage return draws each
      // bar over the one before, and the line ends when the last match is done.
      const int filled = done * kWidth / total_;
      *out_ << "\rlevel " << level << " [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
            << done << "/" << total_ << " matches" << std::flush;
      if (done == total_) *out_ << '\n';
      return;
    }
    // Rounds down, so a line appears once a tenth is fully reached: of 25 matches, 2 give 0 and 3
    // give 1. Below ten matches some tenths are skipped.
    const int tenth = done * 10 / total_;
    if (done > 0 && tenth > shownTenth_) {
      shownTenth_ = tenth;
      *out_ << "simulate: " << done << "/" << total_ << " matches (level " << level << ")\n" << std::flush;
    }
  }

 private:
  std::ostream* out_;
  bool terminal_;
  int total_;
  int shownTenth_ = 0;
};

// One child process plays the seeds it is dealt and writes one JSON line per match; a match
// that fails writes {"error": why} instead, and the job ends there.
void RunChild(const SimulationOptions& options, int level, int job, const std::string& pngFile, int fd) {
  // A write cut short counts as a failure, since half a line would run into the next one.
  const auto send = [fd](const std::string& line) {
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  };
  // The child leaves through _exit, so it does not return into SimulateLevel's loop, nor flush
  // stream buffers or run exit handlers copied from the parent.
  try {
    // Deals the matches in turn: of 10 matches and 4 jobs, job 1 plays 1, 5 and 9. The seed
    // depends on the match's index alone, so the number of jobs does not change which matches are
    // played.
    for (int i = job; i < options.matches; i += options.jobs) {
      const std::string line =
          ToJson(SimulateMatch(options, level, options.seed + i, i == 0 ? pngFile : std::string())).dump() + "\n";
      if (!send(line)) ::_exit(1);
    }
  } catch (const std::exception& e) {
    // An error text may hold bytes that are not UTF-8, such as those of a path. The strict default
    // would throw on them, out of this handler and into the parent's code running in the child.
    send(nlohmann::json{{"error", e.what()}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    ::_exit(1);
  }
  ::_exit(0);
}

// A child process playing its share of a level's matches.
struct Job {
  pid_t pid = -1;
  int fd = -1;  // the read end of its pipe, or -1 once it closed
  // What has been read but does not yet end in a newline; one line may arrive over several reads.
  std::string buffer;
  // After the wait the system may give the pid to another process, so it must not be signalled
  // again.
  bool reaped = false;
};

// The exit status has a meaning only for a child that exited, so the signal is tested first.
std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) return "was stopped by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Reads what the jobs send until every one has ended; the first failure, or a request to stop,
// ends the others at once and throws.
void CollectJobs(std::vector<Job>& jobs, std::vector<SimulatedMatch>& matches, int level, Progress& progress,
                 int& done) {
  for (;;) {
    // A caught signal makes poll fail with EINTR, and the loop then comes back to this test.
    if (StopSignal::Requested()) throw std::runtime_error("simulate: interrupted");
    // Built anew each round from the pipes still open; both lists share their indexes, so an
    // answer leads back to its job.
    std::vector<pollfd> waiting;
    std::vector<Job*> of;
    for (Job& job : jobs)
      if (job.fd >= 0) {
        waiting.push_back({job.fd, POLLIN, 0});
        of.push_back(&job);
      }
    if (waiting.empty()) return;
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("simulate: cannot wait for the jobs");
    }
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a pipe whose writer has gone may report a
      // hang-up alone, and a read of 0 bytes is what shows its end.
      if (waiting[i].revents == 0) continue;
      Job& job = *of[i];
      char chunk[4096];
      // One read per round, because poll promises that this one will not block but says nothing of
      // a second.
      const ssize_t n = ::read(job.fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        job.buffer.append(chunk, static_cast<std::size_t>(n));
        // Takes out each whole line and leaves the rest: of "A\nB", A is handled and B waits for
        // its newline.
        for (std::size_t eol; (eol = job.buffer.find('\n')) != std::string::npos;) {
          const nlohmann::json line = nlohmann::json::parse(job.buffer.substr(0, eol));
          job.buffer.erase(0, eol + 1);
          if (line.contains("error")) throw std::runtime_error(line["error"].get<std::string>());
          matches.push_back(FromJson(line));
          progress.Show(level, ++done);
        }
        continue;
      }
      ::close(job.fd);
      job.fd = -1;
      int status = 0;
      ::waitpid(job.pid, &status, 0);
      job.reaped = true;
      // A child that fails in a match also ends with status 1, but its error line is read and
      // thrown before this point. What remains is a child that ended badly without sending a
      // reason.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("simulate: a job playing level " + std::to_string(level) + " " + HowItEnded(status));
    }
  }
}

// Asks the jobs still running to stop (they clean up after themselves) and waits for them.
void StopJobs(std::vector<Job>& jobs) {
  // All are signalled before any is waited for, so they shut down side by side.
  for (Job& job : jobs)
    if (!job.reaped) ::kill(job.pid, SIGTERM);
  for (Job& job : jobs) {
    // Closed before the wait, because a child blocked on a full pipe would otherwise never end;
    // with no reader left, its write fails.
    if (job.fd >= 0) ::close(job.fd);
    job.fd = -1;
    int status = 0;
    if (!job.reaped) ::waitpid(job.pid, &status, 0);
    job.reaped = true;
  }
}

std::vector<SimulatedMatch> SimulateLevel(const SimulationOptions& options, int level, const std::string& pngFile,
                                          Progress& progress, int& done) {
  std::vector<SimulatedMatch> matches;
  // A single job plays in this process, already in seed order, so it needs neither pipes nor
  // sorting.
  if (options.jobs <= 1) {
    for (int i = 0; i < options.matches; ++i) {
      matches.push_back(SimulateMatch(options, level, options.seed + i, i == 0 ? pngFile : std::string()));
      progress.Show(level, ++done);
    }
    return matches;
  }
  // The game's scene-wide components are one per process, so parallel matches need processes.
  std::vector<Job> jobs;
  // Covers the starting of the jobs as well: if the third fork fails, the two children already
  // running are stopped and waited for before the error goes on.
  try {
    for (int j = 0; j < options.jobs; ++j) {
      int pipeFds[2];
      if (::pipe(pipeFds) != 0) throw std::runtime_error("simulate: cannot make a pipe");
      const pid_t pid = ::fork();
      if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("simulate: cannot start a job");
      }
      if (pid == 0) {
        ::close(pipeFds[0]);
        // The child inherits the read ends of the jobs started before it. Kept open here, they
        // would let a sibling go on writing to a pipe that the parent no longer reads.
        for (const Job& other : jobs) ::close(other.fd);
        // A job asked to stop cleans up after itself, whoever asks.
        StopSignal::Catch();
        RunChild(options, level, j, pngFile, pipeFds[1]);
      }
      ::close(pipeFds[1]);
      // The write end is closed here before the next fork, since a copy in the parent or in a
      // later child would keep this pipe from ever reporting its end.
      jobs.push_back({pid, pipeFds[0], {}, false});
    }
    CollectJobs(jobs, matches, level, progress, done);
  } catch (...) {
    StopJobs(jobs);
    throw;
  }
  // A level that is short of matches must not pass for a complete one.
  if (static_cast<int>(matches.size()) != options.matches)
    throw std::runtime_error("simulate: the jobs of level " + std::to_string(level) + " sent " +
                             std::to_string(matches.size()) + " of " + std::to_string(options.matches) + " matches");
  // Lines arrive as the jobs happen to finish. Sorting by seed restores the order of a run with
  // one job, on which the order of the sums and the painters' names in FiguresOf depend.
  std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
  return matches;
}

// --- The figures -------------------------------------------------------------------------

// To the tenth, as the table shows them, so the table and the JSON give the same numbers.
double Tenth(double v) { return std::round(v * 10.0) / 10.0; }

// One painter's share over the matches of a level.
struct Spread {
  std::string name;
  double mean = 0, sd = 0, min = 0, max = 0;  // [percent]
};

// The won, lost and undecided fields count matches. Of the rest, winRate, playerKnockedOut and
// dives are percentages of the matches, rivalsKnockedOut is a mean per match and matchLength a
// mean in game seconds.
struct Figures {
  int level = 0, matches = 0, won = 0, lost = 0, undecided = 0;
  int wonAtTimeOut = 0, wonByKnockOut = 0, lostAtTimeOut = 0, lostByKnockOut = 0;
  double winRate = 0, playerShare = 0, bestRivalShare = 0, rivalsKnockedOut = 0, playerKnockedOut = 0, dives = 0,
         matchLength = 0;
  std::vector<Spread> shares;
};

Figures FiguresOf(const LevelSummary& summary) {
  Figures f;
  f.level = summary.level;
  f.matches = static_cast<int>(summary.matches.size());
  // With no matches the divisions below become 0 / 1 instead of NaN.
  const double n = f.matches ? f.matches : 1.0;
  double player = 0, rival = 0, seconds = 0;
  int rivalsOut = 0, knockedOut = 0, dived = 0;
  std::vector<std::vector<double>> shares;
  for (const SimulatedMatch& m : summary.matches) {
    const bool won = m.result == "win", lost = m.result == "lose";
    f.won += won;
    f.lost += lost;
    f.undecided += !won && !lost;
    f.wonAtTimeOut += won && m.decided == Decided::TimeOut;
    f.wonByKnockOut += won && m.decided == Decided::KnockOut;
    f.lostAtTimeOut += lost && m.decided == Decided::TimeOut;
    f.lostByKnockOut += lost && m.decided == Decided::KnockOut;
    knockedOut += m.playerKnockedOut;
    // Counts the matches with at least one dive, not the dives themselves.
    dived += m.dives > 0;
    rivalsOut += m.rivalsKnockedOut;
    player += m.playerShare;
    rival += m.bestRivalShare;
    seconds += m.seconds;
    for (std::size_t i = 0; i < m.shares.size(); ++i) {
      // A column is made when a position first occurs and takes its name from that match. Both
      // lists grow together, and each column gets a value at once, so none is empty when the means
      // are taken.
      if (i >= f.shares.size()) {
        f.shares.push_back({m.shares[i].first});
        shares.emplace_back();
      }
      shares[i].push_back(m.shares[i].second);
    }
  }
  // Rounding comes last, after the sums: 2 wins in 3 matches give 66.7.
  f.winRate = Tenth(100.0 * f.won / n);
  f.playerShare = Tenth(player / n);
  f.bestRivalShare = Tenth(rival / n);
  f.rivalsKnockedOut = Tenth(rivalsOut / n);
  f.playerKnockedOut = Tenth(100.0 * knockedOut / n);
  f.dives = Tenth(100.0 * dived / n);
  f.matchLength = Tenth(seconds / n);
  for (std::size_t i = 0; i < f.shares.size(); ++i) {
    const std::vector<double>& v = shares[i];
    double sum = 0, squares = 0;
    for (double s : v) sum += s;
    // Divides by the column's own size, not by n, as a match with fewer painters adds nothing to
    // the later columns.
    const double mean = sum / static_cast<double>(v.size());
    for (double s : v) squares += (s - mean) * (s - mean);
    Spread& spread = f.shares[i];
    spread.mean = Tenth(mean);
    // Divides by the count itself, not by one less: shares of 10 and 20 have a mean of 15 and a
    // deviation of 5, and a single match gives 0.
    spread.sd = Tenth(std::sqrt(squares / static_cast<double>(v.size())));
    spread.min = Tenth(*std::min_element(v.begin(), v.end()));
    spread.max = Tenth(*std::max_element(v.begin(), v.end()));
  }
  return f;
}

}  // namespace

// Plays one match in the calling process, and no second one may run there at the same time. The
// folder is made before the host and so is removed after it, once the host has let go of its
// files.
SimulatedMatch SimulateMatch(const SimulationOptions& options, int level, std::uint64_t seed, const std::string& pngFile) {
  // The match's files are its own, never the player's; the level is handed to it directly.
  const ScratchFolder dir;
  // maxSeconds stays 0, so the host applies its own limit and ends a match without a result after
  // 120 seconds of game time.
  HeadlessOptions o;
  o.contentDir = options.contentDir;
  o.dataDir = dir.path().string();
  o.level = level;
  o.seed = seed;
  o.fps = options.fps;
  o.autopilot = true;
  o.keepTrace = true;
  // The host asks this before each frame, and Run returns normally when it is stopped, hence the
  // test after it.
  o.stopRequested = &StopSignal::Requested;
  HeadlessHost host(o);
  host.Run();
  // A match cut short is no figure.
  if (StopSignal::Requested()) throw std::runtime_error("simulate: interrupted");
  // Taken while the host is alive, since the floor belongs to the scene it has just played.
  const game::MatchView view = game::MatchView::Now();
  SimulatedMatch m = Tally(host.trace(), view.player.name, seed);
  if (!pngFile.empty() && view.floor && view.floor->surface()) WriteFloorPng(*view.floor->surface(), pngFile);
  return m;
}

std::vector<LevelSummary> Simulate(const SimulationOptions& options, std::ostream* progress, bool terminal) {
  std::vector<int> levels = options.levels;
  if (options.allLevels) {
    // The content says how many levels there are, and is checked before any match is played.
    const auto content = scene::LoadContent(options.contentDir);
    // allLevels overrides the levels listed in the options. Level numbers start at 1, so three
    // entries give 1, 2 and 3.
    levels.clear();
    for (std::size_t i = 1; i <= content->levels.size(); ++i) levels.push_back(static_cast<int>(i));
  }
  // Found out before any match is played.
  if (!options.pngFile.empty())
    if (const std::string problem = platform::ReplacedFile(options.pngFile).Problem(); !problem.empty())
      throw std::runtime_error("simulate: --png " + problem);
  Progress bar(progress, terminal, static_cast<int>(levels.size()) * options.matches);
  std::vector<LevelSummary> out;
  // Runs on from level to level, as the bar's total spans them all.
  int done = 0;
  // Draws the empty bar on a terminal before the first match ends; a log gets no line for 0.
  bar.Show(levels.empty() ? 0 : levels.front(), 0);
  // Just the first match of the first level writes the picture: later levels get an empty path
  // here, and later matches get one where they are dealt.
  for (std::size_t i = 0; i < levels.size(); ++i)
    out.push_back({levels[i], SimulateLevel(options, levels[i], i == 0 ? options.pngFile : std::string(), bar, done)});
  return out;
}

void WriteTable(const SimulationOptions& options, const std::vector<LevelSummary>& levels, std::ostream& out) {
  // These settings stay on the caller's stream after the return.
  out << std::fixed << std::setprecision(1);
  out << options.matches << " autopilot matches per level from seed " << options.seed << ", " << options.fps
      << " fps; shares are of the floor at the last measurement\n\n";
  out << "level   win %   won at    won by   lost at  lost by  undecided  player   best      rivals  player   with a  "
         "length\n";
  out << "                time-out  knock-out time-out knock-out           share %  rival %   k.o.    k.o. %   dive %  "
         "s\n";
  // Worked out once and kept, because both parts of the table use them.
  std::vector<Figures> all;
  for (const LevelSummary& l : levels) all.push_back(FiguresOf(l));
  for (const Figures& f : all) {
    // A width holds for the next value alone, so each column sets its own, to match the headings
    // above.
    out << std::setw(5) << f.level << std::setw(8) << f.winRate << std::setw(10) << f.wonAtTimeOut << std::setw(10)
        << f.wonByKnockOut << std::setw(9) << f.lostAtTimeOut << std::setw(9) << f.lostByKnockOut << std::setw(11)
        << f.undecided << std::setw(9) << f.playerShare << std::setw(9) << f.bestRivalShare << std::setw(9)
        << f.rivalsKnockedOut << std::setw(9) << f.playerKnockedOut << std::setw(9) << f.dives << std::setw(8)
        << f.matchLength << "\n";
  }
  out << "\nshare of each painter: mean, standard deviation (lowest to highest) [percent]\n";
  for (const Figures& f : all) {
    out << "level " << f.level << ":";
    for (std::size_t i = 0; i < f.shares.size(); ++i) {
      const Spread& s = f.shares[i];
      out << (i ? ", " : " ") << s.name << " " << s.mean << " +- " << s.sd << " (" << s.min << " to " << s.max << ")";
    }
    out << "\n";
  }
}

void WriteJson(const SimulationOptions& options, const std::vector<LevelSummary>& levels, std::ostream& out) {
  // Keeps the keys in the order they are set here.
  nlohmann::ordered_json doc;
  doc["matchesPerLevel"] = options.matches;
  doc["seed"] = options.seed;
  doc["fps"] = options.fps;
  doc["levels"] = nlohmann::ordered_json::array();
  for (const LevelSummary& l : levels) {
    // The same rounding as in the table: a win rate shown there as 66.7 is written here as 66.7.
    const Figures f = FiguresOf(l);
    nlohmann::ordered_json level;
    level["level"] = f.level;
    level["matches"] = f.matches;
    level["winRate"] = f.winRate;
    level["won"] = {{"atTimeOut", f.wonAtTimeOut}, {"byKnockOut", f.wonByKnockOut}};
    level["lost"] = {{"atTimeOut", f.lostAtTimeOut}, {"byKnockOut", f.lostByKnockOut}};
    level["undecided"] = f.undecided;
    level["playerShare"] = f.playerShare;
    level["bestRivalShare"] = f.bestRivalShare;
    level["rivalsKnockedOut"] = f.rivalsKnockedOut;
    level["playerKnockedOut"] = f.playerKnockedOut;
    level["withADive"] = f.dives;
    level["matchLength"] = f.matchLength;
    level["shares"] = nlohmann::ordered_json::array();
    for (const Spread& s : f.shares)
      level["shares"].push_back({{"name", s.name}, {"mean", s.mean}, {"sd", s.sd}, {"min", s.min}, {"max", s.max}});
    doc["levels"].push_back(std::move(level));
  }
  out << doc.dump(2) << "\n";
}

}  // namespace hosts
