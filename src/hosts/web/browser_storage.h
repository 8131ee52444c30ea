#pragma once
// The game's data folder in the browser: a folder of emscripten's file system kept in the page's
// IndexedDB. Settings and analytics are written into it as on a desktop (a temporary file renamed
// over the old one); each copy to IndexedDB is one transaction, so a tab closed in the middle
// leaves the last complete copy, never half a settings file.
#include <string>

namespace hosts {

class BrowserStorage {
 public:
  /// Mounts the stored folder at `folder` and fills it from IndexedDB; calls `ready` once it
  /// holds what the last visit stored (also when the browser keeps nothing: private windows).
  static void Open(const std::string& folder, void (*ready)());
  /// Copies the folder to IndexedDB when a file in it changed since the last copy; a copy asked
  /// for while one runs follows it.
  void SaveChanges();
  /// Copies the folder now (the page is being hidden or left).
  static void Save();

  explicit BrowserStorage(std::string folder) : folder_(std::move(folder)) {}

 private:
  // What the folder's files looked like at the last copy: their sizes and change times.
  std::string Fingerprint() const;

  std::string folder_;
  std::string saved_;
};

}  // namespace hosts
