#pragma once
// Analytics reports, kept on this machine only: in memory (tests and the host read them) and,
// when a data folder is given, as JSON lines in `<dataDir>/analytics.jsonl`, each the report's
// name followed by its fields. The sink knows no report by name: the game says what it sends.
// A file that cannot be opened or written never stops the game; the memory record goes on.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

/// One report as it was made.
struct AnalyticsReport {
  /// Its name ("level_started").
  std::string report;
  /// What it says: a JSON object, its fields in the order given.
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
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

  /// Records the report `report` with `fields` (a JSON object; anything else counts as none).
  void Send(std::string_view report, const nlohmann::ordered_json& fields);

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
