#pragma once
// JSON text parsed into a document, or the JSON path of the value where it went wrong and why,
// so a bad file can be reported as one line naming the field.
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

struct JsonText {
  /// Nesting deeper than this is refused: our files need a handful of levels.
  static constexpr std::size_t kMaxDepth = 64;

  nlohmann::json value;
  bool ok = false;
  /// Where parsing stopped, like $.levels[3].names, when not ok.
  std::string path;
  /// Why, in a few words with the line and column, when not ok.
  std::string reason;

  static JsonText Parse(const std::string& text);
};

}  // namespace platform
