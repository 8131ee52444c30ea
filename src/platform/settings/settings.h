#pragma once
// The player's persistent settings (the level reached lives here), kept in one small JSON object
// in the data folder: `{"level": 4, "textSize": "large"}`. A key holds a whole number, or a word
// from the list that key is given. A crash or a full disk in the middle of a
// save never costs the stored level, and a damaged file is never overwritten: it is kept aside
// as `settings.json.corrupt-N` (the first free N), the settings that could still be read are
// written back at once (the repaired file is on the disk before it replaces the damaged one),
// and the rest read as defaults. A settings file that is a link to a file keeps being one. The window's own choices (sound on or
// off) keep a file of their own the same way.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Settings {
 public:
  /// The values a key may hold; a stored value outside them counts as damaged.
  struct Range {
    int least;
    int most;
  };
  using Ranges = std::map<std::string, Range, std::less<>>;
  /// The words a key stored as a word may hold; any other value of that key counts as damaged.
  using Choices = std::map<std::string, std::vector<std::string>, std::less<>>;

  /// A settings file longer than this is read only this far [bytes]: ours hold a few keys.
  static constexpr std::size_t kMaxFileBytes = 64 * 1024;

  /// Reads `<dataDir>/<fileName>` if there is one; the folder need not exist yet. Temporary
  /// files of a save of that file that never finished are removed. One object owns the file: a
  /// second one on the same file would not see its writes.
  explicit Settings(std::filesystem::path dataDir, Ranges ranges = {},
                    const std::string& fileName = "settings.json", Choices choices = {});

  /// `$XDG_DATA_HOME/brushclash`, else `$HOME/.local/share/brushclash`, else `./brushclash-data`.
  static std::filesystem::path DefaultDataDir();

  /// The stored value of `key`, or `fallback` when none is stored or the stored one was bad.
  int GetInt(std::string_view key, int fallback) const;
  /// Holds `value` for the rest of the run and stores it on disk at once, keeping the other
  /// keys. False when the disk could not take it (a full disk, a read-only folder): SaveProblem()
  /// says why, and the file on disk stays as it was, whole.
  bool SetInt(std::string_view key, int value);

  /// Holds `value` for the rest of the run without storing it: the file stays as it is.
  void Hold(std::string_view key, int value);

  /// The stored word of `key`, or `fallback` when none is stored or the stored one was bad.
  std::string GetWord(std::string_view key, std::string_view fallback) const;
  /// Whether `key` holds a value read or set (a whole number or a word).
  bool Has(std::string_view key) const;
  /// As SetInt, for a key stored as a word.
  bool SetWord(std::string_view key, std::string_view word);

  /// One line for the host to print about a damaged file found at load, or empty.
  const std::string& Warning() const;
  /// Why the last save failed, in one line, or empty when it worked (or none was tried).
  const std::string& SaveProblem() const;

 private:
  using Values = std::map<std::string, int, std::less<>>;
  using Words = std::map<std::string, std::string, std::less<>>;

  void Load();
  void RemoveUnfinishedSaves();
  void KeepAside(const std::string& reason, bool writeBack);
  void KeepDamaged(bool leaveInPlace);
  std::filesystem::path Target() const;
  bool Save();

  std::filesystem::path dir_;
  std::filesystem::path file_;
  Ranges ranges_;
  Choices choices_;
  Values values_;
  Words words_;
  std::string warning_;
  std::string saveProblem_;
  std::filesystem::path keptAside_;
  // A damaged file not kept aside yet: no write may replace it before it is.
  bool badFileInPlace_ = false;
};

}  // namespace platform
