#pragma once
// The game's own program run as a player runs it, with its exit status and what it printed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace testing_support {

struct GameRun {
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
  std::string out, err;
  /// The lines printed on stderr.
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::string line;
    for (char c : err) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
};

/// Where a run's standard output goes: a file the test reads (the default), a file named here
/// (`/dev/full`), or nowhere at all (closed).
struct GameOutput {
  std::string path;     // empty: a file of the run's own, read into GameRun::out
  bool closed = false;  // the program starts with standard output closed
};

/// `brushclash args...` running with no standard input and `environment` ("NAME=value")
/// added; stopped after `timeoutSeconds`.
class GameProcess {
 public:
  GameProcess(const std::vector<std::string>& args, int timeoutSeconds = 60,
              const std::vector<std::string>& environment = {}, GameOutput output = {}) {
    const std::string outPath = output.path.empty() ? (io_.path() / "out").string() : output.path;
    const std::string errPath = (io_.path() / "err").string();
    std::vector<std::string> argv{BRUSHCLASH_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      if (output.closed) {
        ::close(1);
      } else {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
      }
      ::dup2(err, 2);
      for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
      ::alarm(static_cast<unsigned>(timeoutSeconds));
      std::vector<char*> cargs;
      for (std::string& a : argv) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      ::execv(cargs[0], cargs.data());
      ::_exit(127);
    }
    readOut_ = output.path.empty() && !output.closed;
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess() {
    if (pid_ > 0) Wait();
  }

  /// Sends the program `signal`.
  void Signal(int signal) const { ::kill(pid_, signal); }

  /// Waits for the program to end; what it printed and how it ended. `signal` is the signal
  /// that ended it, if one did.
  GameRun Wait(int* signal = nullptr) {
    GameRun run;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    auto read = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    if (readOut_) run.out = read((io_.path() / "out").string());
    run.err = read((io_.path() / "err").string());
    return run;
  }

 private:
  TempDir io_;
  pid_t pid_ = -1;
  bool readOut_ = true;
};

/// Runs `brushclash args...` to its end (see GameProcess).
inline GameRun RunGame(const std::vector<std::string>& args, int timeoutSeconds = 60,
                       const std::vector<std::string>& environment = {}, GameOutput output = {}) {
  return GameProcess(args, timeoutSeconds, environment, std::move(output)).Wait();
}

}  // namespace testing_support
