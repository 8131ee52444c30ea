// Fuzzes the settings reader on a real file: whatever the file holds, the game reads a level
// in range and choices from their lists, saves, and the next launch reads what was saved with
// no warning.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "hosts/player_settings.h"
#include "platform/settings/settings.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string name = (base / "brushclash-fuzz-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    return std::filesystem::path(name);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = Folder();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "settings.json", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  const platform::Settings::Ranges ranges = hosts::PlayerSettings::Ranges();
  const platform::Settings::Choices choices = hosts::PlayerSettings::Choices();
  std::string textSize;
  {
    platform::Settings settings(dir, ranges, "settings.json", choices);
    textSize = settings.GetWord("textSize", "normal");
    if (textSize != "normal" && textSize != "large") std::abort();
    const int level = settings.GetInt("level", 1);
    if (level < 1) std::abort();
    if (settings.Warning().find('\n') != std::string::npos || settings.Warning().size() > 600) std::abort();
    if (!settings.SetInt("level", level == std::numeric_limits<int>::max() ? level : level + 1)) std::abort();
  }
  const platform::Settings next(dir, ranges, "settings.json", choices);
  if (!next.Warning().empty() || next.GetInt("level", 1) < 2) std::abort();
  if (next.GetWord("textSize", "normal") != textSize) std::abort();
  return 0;
}
