/*
 * Finds the content folder by trying the named folder, then the installed one, then the source
 * tree's, and throws when none applies. RunningBinary supplies the path that the last two are
 * judged by; an empty path rules both out.
 */
#include "hosts/content_locator.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <stdexcept>
#include <system_error>

namespace hosts {

namespace fs = std::filesystem;

namespace {

bool InBuildFolder(const fs::path& binary, const fs::path& buildDir) {
  std::error_code ec;
  // With the error code, a build folder that no longer exists gives false instead of throwing.
  return !binary.empty() && !buildDir.empty() && fs::equivalent(binary.parent_path(), buildDir, ec);
}

}  // namespace

fs::path LocateContent(const std::string& named, const fs::path& binary, const ContentPlaces& places) {
  if (!named.empty()) return named;
  // With the default places, /usr/bin/brushclash gives /usr/share/brushclash/content. An empty
  // `binary` would make this relative to the working folder, hence the test below.
  const fs::path installed = (binary.parent_path() / places.installed).lexically_normal();
  std::error_code ec;
  if (!binary.empty() && fs::is_directory(installed, ec)) return installed;
  if (InBuildFolder(binary, places.buildDir)) return places.sourceContent;
  const std::string where = binary.empty() ? "the binary's own path is unknown"
                                           : "looked in " + installed.string();
  throw std::invalid_argument("no content folder found (" + where + "); name one with --content DIR");
}

#if defined(__EMSCRIPTEN__)
namespace {
// Under Node.js the running program is the script node was given (build-web/brushclash.js),
// not node itself.
EM_JS(int, NodeScriptPath, (char* out, int size), {
  const path = typeof process !== "undefined" && process.argv && process.argv[1]
                   ? require("path").resolve(process.argv[1]) : "";
  stringToUTF8(path, out, size);
  return lengthBytesUTF8(path);
});
}  // namespace

fs::path RunningBinary() {
  char path[4096];
  const int length = NodeScriptPath(path, sizeof path);
  // `length` is what the whole path needs without its closing zero, so 4096 or more means it was
  // cut short and is not used.
  return length > 0 && length < static_cast<int>(sizeof path) ? fs::path(path) : fs::path();
}
#else
fs::path RunningBinary() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}
#endif

}  // namespace hosts
