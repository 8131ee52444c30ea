#include "hosts/web/browser_storage.h"

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <filesystem>

namespace hosts {

namespace {
void (*readyCallback)() = nullptr;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brushclash_storage_ready() {
  if (readyCallback) readyCallback();
}

extern "C" EMSCRIPTEN_KEEPALIVE void brushclash_store_again();

namespace {

EM_JS(void, MountStoredFolder, (const char* folder), {
  const path = UTF8ToString(folder);
  FS.mkdirTree(path);
  FS.mount(IDBFS, {}, path);
  FS.syncfs(true, function(error) {
    if (error) console.warn("Brush Clash: stored data could not be read (" + error + "); starting afresh");
    Module["_brushclash_storage_ready"]();
  });
});

// One copy at a time; a request during a copy starts one more when it ends. `storageSaves`
// counts finished copies (the page's tests wait on it).
EM_JS(void, CopyToStore, (), {
  const storage = Module["brushclashStorage"] || (Module["brushclashStorage"] = {busy : false, again : false, saves : 0});
  if (storage.busy) {
    storage.again = true;
    return;
  }
  storage.busy = true;
  FS.syncfs(false, function(error) {
    if (error) console.warn("Brush Clash: data could not be stored (" + error + ")");
    storage.busy = false;
    storage.saves++;
    if (storage.again) {
      storage.again = false;
      Module["_brushclash_store_again"]();
    }
  });
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brushclash_store_again() { CopyToStore(); }

void BrowserStorage::Open(const std::string& folder, void (*ready)()) {
  readyCallback = ready;
  MountStoredFolder(folder.c_str());
}

void BrowserStorage::SaveChanges() {
  std::string now = Fingerprint();
  if (now == saved_) return;
  saved_ = std::move(now);
  CopyToStore();
}

void BrowserStorage::Save() { CopyToStore(); }

std::string BrowserStorage::Fingerprint() const {
  std::string print;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    struct stat s {};
    if (::stat(entry.path().c_str(), &s) != 0) continue;
    print += entry.path().filename().string() + ':' + std::to_string(s.st_size) + ':' +
             std::to_string(s.st_mtim.tv_sec) + '.' + std::to_string(s.st_mtim.tv_nsec) + ';';
  }
  return print;
}

}  // namespace hosts
