#include "hosts/web/browser_storage.h"

#include <emscripten/emscripten.h>

namespace hosts {

namespace {
void (*readyCallback)() = nullptr;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brushclash_storage_ready() {
  if (readyCallback) readyCallback();
}

namespace {

// The page's store: the IndexedDB database "brushclash", its object store "files", one record per
// file of the data folder, keyed by the file's name and holding {text}. Only records of that
// shape under a plain file name are read; anything else in the database is left alone. When
// there is no store (no IndexedDB, an open that fails, is blocked or never answers) the game
// starts at once and plays unstored, and the page says once that progress cannot be saved.
EM_JS(void, OpenStore, (const char* folder), {
  const path = UTF8ToString(folder);
  FS.mkdirTree(path);
  const kProblem = "Progress cannot be saved in this browser";
  // How long the store may take to open and be read before the game starts without it [ms].
  const kPatience = 5000;
  const storage = Module["brushclashStorage"] = {
    db : null, on : false, busy : false, again : false, saves : 0, failures : 0, stored : {}, told : false
  };
  const plainName = function(name) { return typeof name === "string" && /^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$/.test(name); };
  storage.tell = function(why) {
    console.warn("Brush Clash: progress cannot be saved (" + why + ")");
    if (storage.told) return;
    storage.told = true;
    if (Module["onStorageProblem"]) Module["onStorageProblem"](kProblem);
  };

  // The folder's plain files, by name, as text.
  storage.files = function() {
    const now = {};
    for (const name of FS.readdir(path)) {
      if (!plainName(name)) continue;
      const full = path + "/" + name;
      if (FS.isFile(FS.stat(full).mode)) now[name] = FS.readFile(full, {encoding : "utf8"});
    }
    return now;
  };

  // One transaction puts every file that changed since the last copy and drops the ones that
  // went: a tab closed at any moment keeps the last whole copy. One copy at a time; a request
  // during a copy starts one more when it ends. A failed copy leaves the last one as it was,
  // and the next request tries again.
  storage.copy = function() {
    if (!storage.on) return;
    if (storage.busy) {
      storage.again = true;
      return;
    }
    const now = storage.files();
    const put = Object.keys(now).filter(function(name) { return storage.stored[name] !== now[name]; });
    const gone = Object.keys(storage.stored).filter(function(name) { return !(name in now); });
    storage.busy = true;
    let ended = false;
    const end = function(error) {
      if (ended) return;
      ended = true;
      storage.busy = false;
      if (error === null) {
        storage.stored = now;
        storage.saves++;
      } else {
        storage.failures++;
        storage.tell(error);
      }
      if (storage.again) {
        storage.again = false;
        storage.copy();
      }
    };
    let transaction = null;
    try {
      if (!storage.db) throw new Error("the store was closed");
      transaction = storage.db.transaction("files", "readwrite");
      transaction.oncomplete = function() { end(null); };
      transaction.onabort = function() { end(transaction.error || new Error("the copy was abandoned")); };
      const files = transaction.objectStore("files");
      for (const name of put) files.put({text : now[name]}, name);
      for (const name of gone) files.delete(name);
    } catch (error) {
      try {
        if (transaction) transaction.abort();
      } catch (ignored) {
      }
      end(error);
    }
  };

  let started = false;
  const start = function(why) {
    if (started) return;
    started = true;
    if (why !== null) storage.tell(why);
    Module["_brushclash_storage_ready"]();
  };
  const read = function(db) {
    const kept = {};
    const transaction = db.transaction("files", "readonly");
    const cursor = transaction.objectStore("files").openCursor();
    cursor.onsuccess = function() {
      const at = cursor.result;
      if (!at) return;
      const value = at.value;
      if (plainName(at.key) && value && typeof value.text === "string") kept[at.key] = value.text;
      else console.warn("Brush Clash: a stored entry that is not one of the game's files is left alone");
      at.continue();
    };
    transaction.oncomplete = function() {
      if (started) return db.close();  // too late: this visit plays unstored
      const use = function(earlier) {
        if (started) return db.close();
        for (const name of Object.keys(kept)) FS.writeFile(path + "/" + name, kept[name]);
        // Files taken over from an earlier build's store are copied into this one at the first
        // save, since they are not yet in it.
        for (const name of Object.keys(earlier))
          if (!(name in kept)) FS.writeFile(path + "/" + name, earlier[name]);
        storage.stored = kept;
        storage.db = db;
        storage.on = true;
        start(null);
      };
      if (Object.keys(kept).length > 0) use({});
      else readEarlierBuild(use);
    };
    transaction.onabort = function() { start(transaction.error || "the stored files could not be read"); };
  };

  // Builds before this store kept the data folder in the database named after the folder, one
  // record per file under its full path, holding its bytes as `contents`. A player whose new
  // store is still empty keeps that level: its plain files are read once, and the old database
  // is left as it is. `done` gets the files found ({} when there is no such database, or on any
  // fault); the database is never created by looking.
  const readEarlierBuild = function(done) {
    let finished = false;
    const finish = function(files) {
      if (finished) return;
      finished = true;
      done(files);
    };
    try {
      const old = indexedDB.open(path);
      old.onupgradeneeded = function() { old.transaction.abort(); };  // none there: make none
      old.onerror = function(event) {
        event.preventDefault();
        finish({});
      };
      old.onblocked = function() { finish({}); };
      old.onsuccess = function() {
        const oldDb = old.result;
        const files = {};
        try {
          const transaction = oldDb.transaction("FILE_DATA", "readonly");
          const cursor = transaction.objectStore("FILE_DATA").openCursor();
          cursor.onsuccess = function() {
            const at = cursor.result;
            if (!at) return;
            const key = at.key, value = at.value;
            const name = typeof key === "string" && key.startsWith(path + "/") ? key.slice(path.length + 1) : null;
            if (plainName(name) && value && (value.contents instanceof Uint8Array || value.contents instanceof ArrayBuffer)) {
              try {
                files[name] = new TextDecoder("utf-8", {fatal : true}).decode(value.contents);
              } catch (ignored) {
              }
            }
            at.continue();
          };
          transaction.oncomplete = function() {
            oldDb.close();
            finish(files);
          };
          transaction.onabort = function() {
            oldDb.close();
            finish({});
          };
        } catch (error) {
          oldDb.close();
          finish({});
        }
      };
    } catch (error) {
      finish({});
    }
  };

  let request = null;
  try {
    if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("this browser offers no IndexedDB");
    request = indexedDB.open("brushclash", 1);
  } catch (error) {
    return start(error);
  }
  setTimeout(function() { start("the store did not open in time"); }, kPatience);
  request.onupgradeneeded = function() { request.result.createObjectStore("files"); };
  request.onblocked = function() { start("another tab holds the store"); };
  request.onerror = function(event) {
    event.preventDefault();
    start(request.error || "the store cannot be opened");
  };
  request.onsuccess = function() {
    const db = request.result;
    // Another tab that must change the store's layout gets it: this visit stops storing.
    db.onversionchange = function() {
      db.close();
      storage.db = null;
    };
    if (started) return db.close();
    try {
      read(db);
    } catch (error) {
      db.close();
      start(error);
    }
  };
});

// Whether a file of the folder came, went, or changed its size or change time since the last
// look (at first, whether the folder holds any file). The page keeps what the files looked like
// between looks; it looks once a frame, in JavaScript, where the folder lives.
EM_JS(int, FolderChanged, (const char* folder), {
  const path = UTF8ToString(folder);
  const prints = Module["brushclashFolderPrints"] = Module["brushclashFolderPrints"] || {};
  let print = "";
  let names = [];
  try {
    names = FS.readdir(path);
  } catch (error) {
  }
  for (const name of names) {
    if (name === "." || name === "..") continue;
    try {
      const s = FS.stat(path + "/" + name);
      print += name + ":" + s.size + ":" + s.mtime.getTime() + ";";
    } catch (error) {
    }
  }
  if (print === (prints[path] || "")) return 0;
  prints[path] = print;
  return 1;
});

EM_JS(void, CopyToStore, (), {
  if (Module["brushclashStorage"]) Module["brushclashStorage"].copy();
});

}  // namespace

void BrowserStorage::Open(const std::string& folder, void (*ready)()) {
  readyCallback = ready;
  OpenStore(folder.c_str());
}

void BrowserStorage::SaveChanges() {
  if (FolderChanged(folder_.c_str())) CopyToStore();
}

void BrowserStorage::Save() { CopyToStore(); }

}  // namespace hosts
