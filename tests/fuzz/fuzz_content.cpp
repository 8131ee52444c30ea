// Fuzzes the content loader with one of its two files taken from the input and the other the
// game's own: anything but loaded content or a ContentError is a fault (a crash, a sanitizer
// report, another exception, a message that is not one short line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "scene/content.h"
#include "scene/content_error.h"

namespace {

std::string GameFile(const char* name) {
  std::ifstream in(std::string(BRUSHCLASH_CONTENT_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string scene = GameFile("scene.json"), levels = GameFile("levels.json");
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
#ifdef BRUSHCLASH_FUZZ_LEVELS
    scene::ParseContent("scene.json", scene, "levels.json", input);
#else
    scene::ParseContent("scene.json", input, "levels.json", levels);
#endif
  } catch (const scene::ContentError& e) {
    const std::string line = e.what();
    if (line.size() > 600 || line.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
