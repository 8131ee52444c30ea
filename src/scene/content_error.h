#pragma once
// Broken content is reported as one clear line: the file, the JSON path and what is wrong.
#include <stdexcept>
#include <string>

namespace scene {

class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string path, std::string reason)
      : std::runtime_error(file + ": " + path + ": " + reason),
        file_(std::move(file)),
        path_(std::move(path)),
        reason_(std::move(reason)) {}

  const std::string& file() const { return file_; }
  /// JSON path of the bad value, like $.levels[3].names.
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  std::string path_;
  std::string reason_;
};

}  // namespace scene
