#pragma once
// The game's own content with shorter matches, so that tests playing whole matches (many of
// them, or under the sanitizers) stay quick. Everything else is the game's.
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace testing_support {

class ShortContent {
 public:
  /// A copy of the content whose matches last `levelTime` [seconds].
  explicit ShortContent(double levelTime) {
    for (const char* name : {"levels.json", "scene.json"}) {
      std::ifstream in(std::filesystem::path(BRUSHCLASH_CONTENT_DIR) / name);
      nlohmann::json j = nlohmann::json::parse(in);
      if (std::string(name) == "scene.json") j["match"]["levelTime"] = levelTime;
      std::ofstream(dir_.path() / name) << j.dump(1);
    }
  }
  std::string str() const { return dir_.str(); }

 private:
  TempDir dir_;
};

}  // namespace testing_support
