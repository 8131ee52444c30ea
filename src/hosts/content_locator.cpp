#include "hosts/content_locator.h"

#include <stdexcept>
#include <system_error>

namespace hosts {

namespace fs = std::filesystem;

namespace {

bool InBuildFolder(const fs::path& binary, const fs::path& buildDir) {
  std::error_code ec;
  return !binary.empty() && !buildDir.empty() && fs::equivalent(binary.parent_path(), buildDir, ec);
}

}  // namespace

fs::path LocateContent(const std::string& named, const fs::path& binary, const ContentPlaces& places) {
  if (!named.empty()) return named;
  const fs::path installed = (binary.parent_path() / places.installed).lexically_normal();
  std::error_code ec;
  if (!binary.empty() && fs::is_directory(installed, ec)) return installed;
  if (InBuildFolder(binary, places.buildDir)) return places.sourceContent;
  const std::string where = binary.empty() ? "the binary's own path is unknown"
                                           : "looked in " + installed.string();
  throw std::invalid_argument("no content folder found (" + where + "); name one with --content DIR");
}

fs::path RunningBinary() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

}  // namespace hosts
