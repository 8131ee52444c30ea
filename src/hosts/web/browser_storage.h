#pragma once
// The game's data folder in the browser: a folder in memory whose files are kept in the page's
// IndexedDB, one record per file. Settings and analytics are written into it as on a desktop (a
// temporary file renamed over the old one); each copy to IndexedDB is one transaction, so a tab
// closed in the middle leaves the last complete copy, never half a settings file. A copy that
// fails (a full quota) is tried again at the next change, and the page says once that progress
// cannot be saved; a browser with no usable IndexedDB plays unstored and says the same.
#include <string>

namespace hosts {

class BrowserStorage {
 public:
  /// Makes the folder `folder` and fills it from IndexedDB; calls `ready` once it holds what the
  /// last visit stored, or at once without it when the browser keeps nothing (private windows)
  /// or the store does not open within a few seconds.
  static void Open(const std::string& folder, void (*ready)());
  /// Copies the files that changed to IndexedDB when a file in the folder changed since the last
  /// look; a copy asked for while one runs follows it.
  void SaveChanges();
  /// Copies the folder now (the page is being hidden or left).
  static void Save();

  explicit BrowserStorage(std::string folder) : folder_(std::move(folder)) {}

 private:
  std::string folder_;
};

}  // namespace hosts
