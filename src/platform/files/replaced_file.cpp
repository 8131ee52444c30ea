#include "platform/files/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int error) { return std::generic_category().message(error); }

[[noreturn]] void Fail(const fs::path& path, const std::string& what, int error) {
  throw std::runtime_error(path.string() + ": " + what + " (" + ErrorText(error) + ")");
}

void WriteAll(int fd, const std::string& text, const fs::path& path) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(path, "cannot be written", errno);
    done += static_cast<std::size_t>(n);
  }
}

// A temporary file beside `target`, named after it; its descriptor, and its name in `name`.
int MakeTemporary(const fs::path& target, std::string* name) {
  *name = target.string() + ".tmp-XXXXXX";
  return ::mkostemp(name->data(), O_CLOEXEC);
}

}  // namespace

ReplacedFile::ReplacedFile(std::filesystem::path path) : path_(std::move(path)) {}

fs::path ReplacedFile::Target() const {
  std::error_code ec;
  const fs::file_status status = fs::status(path_, ec);
  if (!fs::exists(status)) return path_;  // a new file (or a link to one not made yet)
  if (!fs::is_regular_file(status)) return {};
  return fs::canonical(path_, ec);
}

std::string ReplacedFile::Problem() const {
  const fs::path target = Target();
  if (target.empty()) {
    // Opened without blocking: a pipe nobody reads yet is no reason to stop.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ENXIO) return path_.string() + ": cannot be written (" + ErrorText(errno) + ")";
    if (fd >= 0) ::close(fd);
    return {};
  }
  std::string name;
  const int fd = MakeTemporary(target, &name);
  if (fd < 0) return path_.string() + ": cannot be written (" + ErrorText(errno) + ")";
  ::close(fd);
  ::unlink(name.c_str());
  return {};
}

void ReplacedFile::Write(const std::string& text) const {
  const fs::path target = Target();
  if (target.empty()) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail(path_, "cannot be written", errno);
    try {
      WriteAll(fd, text, path_);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    return;
  }
  std::string name;
  const int fd = MakeTemporary(target, &name);
  if (fd < 0) Fail(path_, "cannot be written", errno);
  try {
    WriteAll(fd, text, path_);
    if (::fsync(fd) != 0) Fail(path_, "cannot be written", errno);
  } catch (...) {
    ::close(fd);
    ::unlink(name.c_str());
    throw;
  }
  // A file made by mkostemp is the owner's only: the new one gets the old one's mode, or a new
  // file's.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  if (::close(fd) != 0 || ::rename(name.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    Fail(path_, "cannot be written", error);
  }
}

}  // namespace platform
