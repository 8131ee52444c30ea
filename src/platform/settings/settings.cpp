#include "platform/settings/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Enough numbered copies for years of damaged files; past that something is badly wrong.
constexpr int kMaxKeptCopies = 10000;

struct FileText {
  bool exists = false;
  int error = 0;  // errno of a failed read of an existing file, 0 when it was read whole
  std::string text;
};

// A missing file, or a data folder that is missing or not a folder, is a first launch: no
// warning. Anything else that stops the read (a folder named settings.json, an I/O error)
// makes the file unreadable.
FileText ReadWholeFile(const fs::path& path) {
  FileText result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.exists = errno != ENOENT && errno != ENOTDIR;
    result.error = errno;
    return result;
  }
  result.exists = true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

std::optional<int> ToInt(const nlohmann::json& value) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<int>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < kMin || v > kMax) return std::nullopt;
    return static_cast<int>(v);
  }
  return std::nullopt;
}

[[noreturn]] void ThrowErrno(int error, const std::string& what, const fs::path& path) {
  throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

void WriteAll(int fd, const std::string& text, const fs::path& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "cannot write settings to", path);
    }
    done += static_cast<std::size_t>(n);
  }
}

// The whole new file goes to a temporary file beside the real one and reaches the disk before
// it takes the real one's name, so the old settings stay whole until the new ones are.
fs::path WriteTemporary(const fs::path& file, const std::string& text) {
  const fs::path dir = file.parent_path();
  std::string name = (file.string() + ".tmp-XXXXXX");
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, "cannot create a temporary settings file in", dir);
  const fs::path path = name;
  try {
    WriteAll(fd, text, path);
    if (::fsync(fd) != 0) ThrowErrno(errno, "cannot flush settings to", path);
  } catch (...) {
    ::close(fd);
    ::unlink(path.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    ThrowErrno(error, "cannot write settings to", path);
  }
  return path;
}

void CreateFolder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw std::system_error(ec, "cannot create the settings folder " + dir.string());
}

// Makes a rename inside `dir` survive a power cut. Returns errno, or 0.
int SyncFolder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::string ToText(const std::map<std::string, int, std::less<>>& values) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values) doc[key] = value;
  return doc.dump(2) + "\n";
}

}  // namespace

Settings::Settings(std::filesystem::path dataDir, const std::string& fileName)
    : dir_(std::move(dataDir)), file_(dir_ / fileName) {
  Load();
}

std::filesystem::path Settings::DefaultDataDir() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "brushclash";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return fs::path(home) / ".local" / "share" / "brushclash";
  return fs::path(".") / "brushclash-data";
}

int Settings::GetInt(std::string_view key, int fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Settings::SetInt(std::string_view key, int value) {
  if (badFileInPlace_ && !MoveBadFileAside()) {
    throw std::runtime_error("cannot move the damaged settings file " + file_.string() +
                             " aside, so it is not overwritten");
  }
  Values next = values_;
  next.insert_or_assign(std::string(key), value);
  Save(next);
}

const std::string& Settings::Warning() const { return warning_; }

const std::filesystem::path& Settings::FilePath() const { return file_; }

void Settings::Load() {
  const FileText file = ReadWholeFile(file_);
  if (!file.exists) return;
  if (file.error != 0) {
    KeepAside(std::string("unreadable: ") + std::generic_category().message(file.error));
    return;
  }
  Parse(file.text);
}

// Good keys of an object survive next to bad ones; anything that is not an object at all
// leaves every setting at its default.
void Settings::Parse(const std::string& text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return KeepAside("not JSON");
  if (!doc.is_object()) return KeepAside("not a JSON object");
  std::string badKeys;
  for (const auto& [key, value] : doc.items()) {
    if (const auto number = ToInt(value)) {
      values_.insert_or_assign(key, *number);
    } else {
      badKeys += (badKeys.empty() ? "\"" : ", \"") + key + "\"";
    }
  }
  if (!badKeys.empty()) KeepAside("not a whole number in int range: " + badKeys);
}

void Settings::KeepAside(const std::string& reason) {
  badFileInPlace_ = true;
  if (MoveBadFileAside()) {
    warning_ = "settings file " + file_.string() + " is damaged (" + reason + "); kept as " +
               keptAside_.string() + ", bad settings read as defaults";
  } else {
    warning_ = "settings file " + file_.string() + " is damaged (" + reason +
               ") and could not be moved aside; bad settings read as defaults";
  }
}

bool Settings::MoveBadFileAside() {
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    const fs::path candidate = file_.string() + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) continue;
    if (::rename(file_.c_str(), candidate.c_str()) != 0) return false;
    SyncFolder(dir_);
    keptAside_ = candidate;
    badFileInPlace_ = false;
    return true;
  }
  return false;
}

void Settings::Save(const Values& values) {
  CreateFolder(dir_);
  const fs::path temporary = WriteTemporary(file_, ToText(values));
  if (::rename(temporary.c_str(), file_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    ThrowErrno(error, "cannot replace settings file", file_);
  }
  // The new file holds the values from here on, even if the folder cannot be synced.
  values_ = values;
  if (const int error = SyncFolder(dir_); error != 0) {
    ThrowErrno(error, "cannot flush the settings folder", dir_);
  }
}

}  // namespace platform
