#pragma once
// The game's two analytics reports, kept on this machine only: in memory (tests and the host's
// trace read them) and, when a data folder is given, as JSON lines in `<dataDir>/analytics.jsonl`.
// A file that cannot be opened or written never stops the game; the memory record goes on.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// One report as it was made; `won` and `score` only mean something for "level_finished".
struct AnalyticsReport {
  std::string report;  // "level_started" or "level_finished"
  std::string level;   // the level number as decimal text
  bool won = false;
  double score = 0;
  friend bool operator==(const AnalyticsReport&, const AnalyticsReport&) = default;
};

class Analytics {
 public:
  using Listener = std::function<void(const AnalyticsReport&)>;

  /// Records in memory only.
  Analytics();
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  /// Also appends each report to `<dataDir>/analytics.jsonl`, creating the folder; on failure
  /// only Warning() changes.
  void OpenFile(const std::filesystem::path& dataDir);
  /// Called with every report after it is recorded; an empty listener stops the calls.
  void SetListener(Listener listener);

  /// A level began; `level` is its number as decimal text.
  void LevelStarted(std::string_view level);
  /// A level ended: won with score 1.0, or lost with 0.0.
  void LevelFinished(bool won, double score, std::string_view level);

  /// Every report so far, oldest first.
  const std::vector<AnalyticsReport>& Reports() const;
  /// One line for the host about the file sink failing, or empty.
  const std::string& Warning() const;

 private:
  void Record(AnalyticsReport report);
  void WriteLine(const AnalyticsReport& report);
  void CloseFile();

  std::vector<AnalyticsReport> reports_;
  Listener listener_;
  std::filesystem::path filePath_;
  int fd_ = -1;  // the open analytics.jsonl, or -1
  std::string warning_;
};

}  // namespace platform
