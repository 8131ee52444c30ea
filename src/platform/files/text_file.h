#pragma once
// Reading the game's small files (content, settings, input scripts) safely: only regular files,
// never more than a bound, and never a wait on a pipe or a device that has no end.
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

/// What reading one file gave.
struct TextFile {
  enum class Outcome {
    Read,        ///< `text` is the whole file.
    Missing,     ///< Neither the file nor (for a data folder) its folder is there.
    NotRegular,  ///< A folder, a pipe, a device or a socket: nothing was read.
    TooLarge,    ///< Longer than the bound: `text` holds the first `maxBytes` bytes.
    Unreadable,  ///< The system refused or failed the read: `problem` says how.
  };
  Outcome outcome = Outcome::Missing;
  std::string text;
  /// A short reason for every outcome but Read, such as "is a directory".
  std::string problem;

  bool read() const { return outcome == Outcome::Read; }

  /// Reads `path` if it is a regular file of at most `maxBytes` [bytes].
  static TextFile Read(const std::filesystem::path& path, std::size_t maxBytes);
};

/// `text` with control characters and bytes that are not UTF-8 written as \n or \xNN, and when longer than `maxChars`
/// only its start and end around "...", so that a message quoting a value stays one readable
/// line.
std::string Excerpt(const std::string& text, std::size_t maxChars = 60);

}  // namespace platform
