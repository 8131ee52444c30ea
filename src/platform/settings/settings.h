#pragma once
// The player's persistent integer settings (the level reached lives here), kept in one small
// JSON object in the data folder: `{"level": 4}`. A crash or a full disk in the middle of a
// save never costs the stored level, and a damaged file is never overwritten: it is moved aside
// as `settings.json.corrupt-N` (the first free N) and the settings read as defaults. The window's
// own choices (sound on or off) keep a file of their own the same way.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class Settings {
 public:
  /// Reads `<dataDir>/<fileName>` if there is one; the folder need not exist yet.
  /// One object owns the file: a second one on the same file would not see its writes.
  explicit Settings(std::filesystem::path dataDir, const std::string& fileName = "settings.json");

  /// `$XDG_DATA_HOME/brushclash`, else `$HOME/.local/share/brushclash`, else `./brushclash-data`.
  static std::filesystem::path DefaultDataDir();

  /// The stored value of `key`, or `fallback` when none is stored or the stored one was bad.
  int GetInt(std::string_view key, int fallback) const;
  /// Stores `key` on disk at once, keeping the other keys; throws std::runtime_error naming the
  /// path when it cannot, and a failed write leaves the old file and the values read here whole.
  void SetInt(std::string_view key, int value);

  /// One line for the host to print about a damaged file found at load, or empty.
  const std::string& Warning() const;
  /// `<dataDir>/<fileName>`.
  const std::filesystem::path& FilePath() const;

 private:
  using Values = std::map<std::string, int, std::less<>>;

  void Load();
  void Parse(const std::string& text);
  void KeepAside(const std::string& reason);
  bool MoveBadFileAside();
  void Save(const Values& values);

  std::filesystem::path dir_;
  std::filesystem::path file_;
  Values values_;
  std::string warning_;
  std::filesystem::path keptAside_;
  // A damaged file that could not be moved aside yet: no write may replace it.
  bool badFileInPlace_ = false;
};

}  // namespace platform
