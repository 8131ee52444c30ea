#pragma once
// The game's own program run as a player runs it, with its exit status and what it printed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

/// Runs `brushclash args...` with no standard input and `environment` ("NAME=value") added;
/// stops it after `timeoutSeconds`.
inline GameRun RunGame(const std::vector<std::string>& args, int timeoutSeconds = 60,
                       const std::vector<std::string>& environment = {}) {
  TempDir io;
  const std::string outPath = (io.path() / "out").string(), errPath = (io.path() / "err").string();
  std::vector<std::string> argv{BRUSHCLASH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    ::alarm(static_cast<unsigned>(timeoutSeconds));
    std::vector<char*> cargs;
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  GameRun run;
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  run.out = read(outPath);
  run.err = read(errPath);
  return run;
}

}  // namespace testing_support
