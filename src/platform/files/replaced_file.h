#pragma once
// Writing a file the player named as a whole: the new text goes to a temporary file beside it
// and takes its name only once it is on the disk, so a run killed at any moment leaves the old
// file or the new one, never a mix, nor nothing. A link to a file keeps being a link (its target
// is replaced); a pipe or a terminal (`/dev/stdout`) is written in place, as nothing replaces it.
#include <filesystem>
#include <string>

namespace platform {

class ReplacedFile {
 public:
  explicit ReplacedFile(std::filesystem::path path);

  /// Why the file cannot be written, found out without touching it (a temporary file is made
  /// beside it and removed), or empty when it can.
  std::string Problem() const;
  /// Replaces the file with `text`; throws std::runtime_error naming the file when it cannot,
  /// the old file then left as it was.
  void Write(const std::string& text) const;

 private:
  // Where the temporary file goes beside, or empty for a file written in place.
  std::filesystem::path Target() const;

  std::filesystem::path path_;
};

}  // namespace platform
