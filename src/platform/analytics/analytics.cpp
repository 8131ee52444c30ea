#include "platform/analytics/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform {
namespace {

constexpr const char* kFileName = "analytics.jsonl";

// The name first, then the fields in the order they were given.
std::string ToLine(const AnalyticsReport& report) {
  nlohmann::ordered_json line;
  line["report"] = report.report;
  for (const auto& [key, value] : report.fields.items())
    if (key != "report") line[key] = value;  // the name is the report's own
  // A level text that is not UTF-8 must not throw inside a report.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

Analytics::Analytics() = default;

Analytics::~Analytics() { CloseFile(); }

void Analytics::OpenFile(const std::filesystem::path& dataDir) {
  CloseFile();
  filePath_ = dataDir / kFileName;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    warning_ = "analytics: cannot create " + dataDir.string() + " (" + ec.message() +
               "); reports are kept in memory only";
    return;
  }
  // Opening a pipe for writing waits for a reader unless it is opened without blocking; the
  // file's kind is then checked on what was opened, so nothing can swap it in between.
  fd_ = ::open(filePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    // A pipe without a reader, and a folder, are what they are, not a failure of the disk.
    const int error = errno;
    warning_ = error == ENXIO || error == EISDIR
                   ? "analytics: " + filePath_.string() + (error == EISDIR ? " is a directory" : " is a pipe") +
                         ", not a regular file; reports are kept in memory only"
                   : "analytics: cannot open " + filePath_.string() + " (" + ErrorText(error) +
                         "); reports are kept in memory only";
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    warning_ = "analytics: " + filePath_.string() + " is not a regular file; reports are kept in memory only";
    CloseFile();
    return;
  }
  // A regular file never blocks; the flag only mattered for the open.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

void Analytics::SetListener(Listener listener) { listener_ = std::move(listener); }

void Analytics::Send(std::string_view report, const nlohmann::ordered_json& fields) {
  Record({.report = std::string(report),
          .fields = fields.is_object() ? fields : nlohmann::ordered_json::object()});
}

const std::vector<AnalyticsReport>& Analytics::Reports() const { return reports_; }

const std::string& Analytics::Warning() const { return warning_; }

void Analytics::Record(AnalyticsReport report) {
  reports_.push_back(std::move(report));
  if (fd_ >= 0) WriteLine(reports_.back());
  if (listener_) listener_(reports_.back());
}

// One write per line, so each line is on its way to the disk when the report returns and an
// appended line never interleaves with another writer's. After a failure the file sink stops,
// so at most the last line in the file is cut short.
void Analytics::WriteLine(const AnalyticsReport& report) {
  const std::string line = ToLine(report);
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      warning_ = "analytics: cannot write " + filePath_.string() + " (" + ErrorText(errno) +
                 "); reports are kept in memory only";
      CloseFile();
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void Analytics::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
