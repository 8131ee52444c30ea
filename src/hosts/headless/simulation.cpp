#include "hosts/headless/simulation.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "hosts/headless/headless_host.h"
#include "platform/settings/settings.h"

namespace hosts {

namespace {

double Share(double count, double length) { return length > 0 ? count * 100.0 / length : 0.0; }

SimulatedMatch Tally(const platform::Trace& trace, std::uint64_t seed) {
  SimulatedMatch m;
  m.seed = seed;
  const nlohmann::ordered_json* last = nullptr;
  for (const auto& line : trace.lines()) {
    const std::string& event = line["event"].get_ref<const std::string&>();
    if (event == "standings") last = &line;
    else if (event == "knockout" && line["by"] == "player") ++m.rivalsKnockedOut;
    else if (event == "knockout") m.playerKnockedOut = true;
    else if (event == "dive") ++m.dives;
    else if (event == "summary") {
      const auto& match = line["matches"][0];
      m.result = match["result"];
      m.seconds = match["seconds"];
    }
  }
  if (last) {
    const double length = (*last)["length"];
    for (const auto& entry : (*last)["entries"]) {
      const double share = Share(entry["count"], length);
      if (entry["name"] == "You") m.playerShare = share;
      else m.bestRivalShare = std::max(m.bestRivalShare, share);
    }
  }
  return m;
}

nlohmann::json ToJson(const SimulatedMatch& m) {
  return {{"seed", m.seed}, {"result", m.result}, {"seconds", m.seconds}, {"player", m.playerShare},
          {"rival", m.bestRivalShare}, {"ko", m.rivalsKnockedOut}, {"dead", m.playerKnockedOut},
          {"dives", m.dives}};
}

SimulatedMatch FromJson(const nlohmann::json& j) {
  SimulatedMatch m;
  m.seed = j["seed"];
  m.result = j["result"];
  m.seconds = j["seconds"];
  m.playerShare = j["player"];
  m.bestRivalShare = j["rival"];
  m.rivalsKnockedOut = j["ko"];
  m.playerKnockedOut = j["dead"];
  m.dives = j["dives"];
  return m;
}

void ShowProgress(std::ostream* out, int done, int total) {
  if (!out) return;
  constexpr int kWidth = 30;
  const int filled = total ? done * kWidth / total : kWidth;
  *out << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << done << "/" << total
       << std::flush;
  if (done == total) *out << '\n';
}

// One child process plays the seeds it is dealt and writes one JSON line per match.
void RunChild(const SimulationOptions& options, int job, int fd) {
  for (int i = job; i < options.matches; i += options.jobs) {
    const std::string line = ToJson(SimulateMatch(options, options.seed + i)).dump() + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
  }
  ::_exit(0);
}

}  // namespace

SimulatedMatch SimulateMatch(const SimulationOptions& options, std::uint64_t seed) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("brushclash-sim-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  platform::Settings(dir).SetInt("level", options.level);
  HeadlessOptions o;
  o.contentDir = options.contentDir;
  o.dataDir = dir.string();
  o.seed = seed;
  o.fps = options.fps;
  o.autopilot = true;
  o.keepTrace = true;
  SimulatedMatch m;
  {
    HeadlessHost host(o);
    host.Run();
    m = Tally(host.trace(), seed);
  }
  std::filesystem::remove_all(dir);
  return m;
}

std::vector<SimulatedMatch> Simulate(const SimulationOptions& options, std::ostream* progress) {
  std::vector<SimulatedMatch> matches;
  ShowProgress(progress, 0, options.matches);
  if (options.jobs <= 1) {
    for (int i = 0; i < options.matches; ++i) {
      matches.push_back(SimulateMatch(options, options.seed + i));
      ShowProgress(progress, i + 1, options.matches);
    }
    return matches;
  }
  // The game's scene-wide components are one per process, so parallel matches need processes.
  std::vector<int> fds;
  std::vector<pid_t> children;
  for (int job = 0; job < options.jobs; ++job) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("simulate: cannot make a pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("simulate: cannot start a job");
    if (pid == 0) {
      ::close(pipeFds[0]);
      RunChild(options, job, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    fds.push_back(pipeFds[0]);
    children.push_back(pid);
  }
  std::vector<std::string> buffers(fds.size());
  std::size_t open = fds.size();
  while (open > 0) {
    open = 0;
    for (std::size_t j = 0; j < fds.size(); ++j) {
      if (fds[j] < 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[j], chunk, sizeof chunk);
      if (n <= 0) {
        ::close(fds[j]);
        fds[j] = -1;
        continue;
      }
      ++open;
      buffers[j].append(chunk, static_cast<std::size_t>(n));
      for (std::size_t eol; (eol = buffers[j].find('\n')) != std::string::npos;) {
        matches.push_back(FromJson(nlohmann::json::parse(buffers[j].substr(0, eol))));
        buffers[j].erase(0, eol + 1);
        ShowProgress(progress, static_cast<int>(matches.size()), options.matches);
      }
    }
  }
  bool failed = false;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed || static_cast<int>(matches.size()) != options.matches)
    throw std::runtime_error("simulate: a job failed");
  std::sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
  return matches;
}

void WriteTable(const SimulationOptions& options, const std::vector<SimulatedMatch>& matches, std::ostream& out) {
  int wins = 0, losses = 0, knockedOut = 0, dived = 0, rivalsOut = 0;
  double player = 0, rival = 0, seconds = 0;
  for (const SimulatedMatch& m : matches) {
    wins += m.result == "win";
    losses += m.result == "lose";
    knockedOut += m.playerKnockedOut;
    dived += m.dives > 0;
    rivalsOut += m.rivalsKnockedOut;
    player += m.playerShare;
    rival += m.bestRivalShare;
    seconds += m.seconds;
  }
  const double n = matches.empty() ? 1.0 : static_cast<double>(matches.size());
  out << std::fixed << std::setprecision(1);
  out << "level " << options.level << ", " << matches.size() << " matches from seed " << options.seed << "\n";
  out << "  win rate              " << 100.0 * wins / n << " %  (" << wins << " won, " << losses << " lost)\n";
  out << "  player's share        " << player / n << " %  (mean at the last measurement)\n";
  out << "  best rival's share    " << rival / n << " %\n";
  out << "  rivals knocked out    " << rivalsOut / n << " per match\n";
  out << "  player knocked out    " << 100.0 * knockedOut / n << " % of matches\n";
  out << "  matches with a dive   " << 100.0 * dived / n << " %\n";
  out << "  match length          " << seconds / n << " s\n";
}

}  // namespace hosts
