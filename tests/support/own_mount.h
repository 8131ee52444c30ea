#pragma once
// A small file system of the test's own: a tmpfs mounted over a folder in a mount namespace of
// this process alone, so that a full disk or a read-only data folder is real (root writes past
// file modes, not past a mount) and nothing of it outlives the test process. Needs the right to
// mount; tests skip where there is none.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class OwnMount {
 public:
  /// Mounts a tmpfs with `options` ("size=16k", "ro") over `folder`; false with the reason in
  /// `why` when this process may not.
  bool Mount(const std::filesystem::path& folder, const std::string& options, std::string* why) {
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace) {
      *why = std::string("no mount namespace of our own: ") + std::strerror(errno);
      return false;
    }
    if (::mount("brushclash-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      *why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return false;
    }
    folder_ = folder;
    return true;
  }
  ~OwnMount() {
    if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  /// Makes the mounted file system read-only from here on.
  bool MakeReadOnly() const {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  /// Writes a file until the disk is full.
  void Fill() const {
    const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    ::close(fd);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace testing_support
