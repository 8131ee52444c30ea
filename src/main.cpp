// brushclash: the command line. It picks a host and hands it the options; the hosts own the
// frame loop.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <string>
#include <vector>

#include "hosts/cli.h"
#include "hosts/content_locator.h"
// The command line built for Node.js (the browser build) has no window host.
#ifndef BRUSHCLASH_WINDOW
#define BRUSHCLASH_WINDOW 1
#endif
#if BRUSHCLASH_WINDOW
#include "hosts/desktop/desktop_host.h"
#endif
#include "hosts/headless/headless_host.h"
#include "hosts/headless/stop_signal.h"
#include "hosts/headless/trace_checker.h"
#include "platform/settings/settings.h"
#include "scene/content_error.h"

namespace {

// Where this build installs its content, where it was built, and the source tree's content.
hosts::ContentPlaces BuiltInContentPlaces() {
  return {BRUSHCLASH_INSTALLED_CONTENT, BRUSHCLASH_BUILD_DIR, BRUSHCLASH_CONTENT_DIR};
}

int Fail(const std::string& message) {
  std::cerr << "brushclash: " << message << '\n';
  return 2;
}

void Warn(const std::string& line) { std::cerr << "brushclash: warning: " << line << '\n'; }

// Writes the figures to standard output, every byte checked: a run whose figures are lost has
// failed.
void WriteFigures(const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw std::runtime_error("simulate: the figures cannot be written to standard output (" +
                               std::generic_category().message(errno) + ")");
    done += static_cast<std::size_t>(n);
  }
}

int RunSimulation(hosts::CommandLine& cl) {
  // Found out before the matches are played, not after.
  if (::fcntl(1, F_GETFL) < 0)
    throw std::runtime_error("simulate: standard output is closed, so the figures would be lost");
  hosts::StopSignal::Catch();
  cl.simulation.contentDir = cl.options.contentDir;
  // A terminal gets a bar that redraws itself; a log gets a plain line now and then.
  const auto levels = hosts::Simulate(cl.simulation, &std::cerr, ::isatty(2) != 0);
  std::ostringstream figures;
  if (cl.simulation.json)
    hosts::WriteJson(cl.simulation, levels, figures);
  else
    hosts::WriteTable(cl.simulation, levels, figures);
  WriteFigures(figures.str());
  return 0;
}

// The --trace file, if one is asked for: checked before the run is set up, and emptied only
// once the run's terms have been accepted, so a refused run leaves the file as it was.
class TraceFile {
 public:
  explicit TraceFile(const std::string& path) : path_(path) {}
  ~TraceFile() {
    // A run refused before it began removes the file it made to check the place.
    if (!begun_ && made_) {
      stream_.close();
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
  }
  /// Whether the file can be written; the run's trace goes to it from now on.
  bool Check(hosts::HeadlessOptions& options) {
    if (path_.empty()) return true;
    std::error_code ec;
    made_ = !std::filesystem::exists(path_, ec);
    stream_.open(path_, std::ios::app);
    if (!stream_) return false;
    options.trace = &stream_;
    return true;
  }
  /// The run begins: what the file held goes.
  bool Begin() {
    begun_ = true;
    if (path_.empty()) return true;
    stream_.close();
    stream_.open(path_, std::ios::trunc);
    return static_cast<bool>(stream_);
  }
  /// Whether every line was written.
  bool Written() const { return path_.empty() || static_cast<bool>(stream_); }

 private:
  std::string path_;
  std::ofstream stream_;
  bool made_ = false, begun_ = false;
};

int RunHeadless(hosts::CommandLine& cl) {
  // Read before any file of the run is written.
  hosts::LoadInputScript(cl);
  TraceFile trace(cl.traceFile);
  if (!trace.Check(cl.options)) return Fail(cl.traceFile + ": cannot be written");
  // Ctrl-C or SIGTERM ends the run where it is, its trace and recording whole.
  hosts::StopSignal::Catch();
  cl.options.stopRequested = &hosts::StopSignal::Requested;
  hosts::HeadlessHost host(cl.options);
  if (!trace.Begin()) return Fail(cl.traceFile + ": cannot be written");
  for (const std::string& w : host.warnings()) Warn(w);
  if (cl.level) host.StoreLevel(*cl.level);
  const int status = host.Run();
  if (!trace.Written()) return Fail(cl.traceFile + ": writing the trace failed");
  if (const int signal = hosts::StopSignal::Which(); signal != 0) {
    std::cerr << "brushclash: stopped by signal " << signal << "; what was played is written\n";
    return 128 + signal;
  }
  return status;
}

// Prints each line of the trace that does not fit, then a count; 1 when any does not.
int RunCheckTrace(const std::string& file) {
  std::ifstream in(file);
  if (!in) return Fail(file + ": cannot be read");
  const hosts::TraceCheck check = hosts::CheckTrace(in);
  if (in.bad()) return Fail(file + ": reading failed");
  for (const hosts::TraceProblem& p : check.problems) std::cout << file << ':' << p.line << ": " << p.what << '\n';
  std::cout << check.lines << " lines, " << check.problems.size() << " that do not fit\n";
  return check.problems.empty() ? 0 : 1;
}

#if BRUSHCLASH_WINDOW
int RunDesktop(hosts::CommandLine& cl) {
  // Read before any file of the run is written.
  hosts::LoadInputScript(cl);
  TraceFile trace(cl.traceFile);
  if (!trace.Check(cl.options)) return Fail(cl.traceFile + ": cannot be written");
  hosts::DesktopOptions d;
  d.session = cl.options;
  d.screenshotFile = cl.screenshotFile;
  if (cl.afterFrames) d.afterFrames = *cl.afterFrames;
  d.gizmos = cl.gizmos;
  d.mute = cl.mute;
  hosts::DesktopHost host(std::move(d));
  std::string problem;
  if (!host.OpenWindow(&problem))
    return Fail("no window can be opened (" + problem + "); --headless plays without one");
  if (!trace.Begin()) return Fail(cl.traceFile + ": cannot be written");
  for (const std::string& w : host.warnings()) Warn(w);
  if (cl.level) host.session().StoreLevel(*cl.level);
  const int status = host.Run();
  host.session().SaveRecording();
  if (!trace.Written()) return Fail(cl.traceFile + ": writing the trace failed");
  return status;
}

int HasWindow() {
  std::string problem;
  if (hosts::DesktopHost::CanOpenWindow(&problem)) return 0;
  std::cerr << "brushclash: no window can be opened (" << problem << ")\n";
  return 1;
}

#else
constexpr const char* kNoWindow = "this build has no window; --headless plays without one";

int RunDesktop(hosts::CommandLine&) { return Fail(std::string("no window can be opened (") + kNoWindow + ")"); }

int HasWindow() {
  std::cerr << "brushclash: no window can be opened (" << kNoWindow << ")\n";
  return 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  try {
    hosts::CommandLine cl = hosts::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cl.help) {
      std::cout << hosts::HelpText();
      return 0;
    }
    if (cl.version) {
      std::cout << "brushclash " << BRUSHCLASH_VERSION << '\n';
      return 0;
    }
    if (cl.hasWindow) return HasWindow();
    if (!cl.checkTraceFile.empty()) return RunCheckTrace(cl.checkTraceFile);
    cl.options.contentDir =
        hosts::LocateContent(cl.options.contentDir, hosts::RunningBinary(), BuiltInContentPlaces()).string();
    if (cl.options.dataDir.empty()) cl.options.dataDir = platform::Settings::DefaultDataDir().string();
    cl.options.onWarning = Warn;
    if (cl.simulate) return RunSimulation(cl);
    if (!cl.headless) return RunDesktop(cl);
    return RunHeadless(cl);
  } catch (const scene::ContentError& e) {
    return Fail(e.what());
  } catch (const std::invalid_argument& e) {
    return Fail(e.what());
  } catch (const std::exception& e) {
    std::cerr << "brushclash: " << e.what() << '\n';
    return 1;
  }
}
