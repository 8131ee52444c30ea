#pragma once
// A value of a content file together with where it stands (the file and its JSON path), so
// that every check can say exactly what is wrong and where.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/render/color.h"
#include "scene/content_error.h"

namespace scene {

class JsonField {
 public:
  JsonField(const std::string& file, const nlohmann::json& value, std::string path)
      : file_(&file), value_(&value), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  const std::string& file() const { return *file_; }
  const nlohmann::json& json() const { return *value_; }
  [[noreturn]] void Fail(const std::string& reason) const;

  /// A required member of an object.
  JsonField operator[](std::string_view key) const;
  bool Has(std::string_view key) const;
  /// Entry i of an array.
  JsonField At(std::size_t i) const;
  /// Number of entries of an array (fails when this is not an array).
  std::size_t Size() const;
  /// Fails unless this is an object.
  const JsonField& RequireObject() const;

  float Float(float min = -std::numeric_limits<float>::max(),
              float max = std::numeric_limits<float>::max()) const;
  int Int(int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max()) const;
  bool Bool() const;
  std::string String() const;
  /// A non-empty string.
  std::string Name() const;
  platform::Vec3 Vec3() const;
  platform::Vec2 Vec2() const;
  /// An 8-bit colour [r, g, b, a], each 0..255.
  platform::Color32 Color() const;
  /// A list of layer numbers 0..31, as a mask of one bit per layer.
  std::uint32_t LayerMask() const;

  /// Optional members with a default.
  float FloatOr(std::string_view key, float fallback, float min = -std::numeric_limits<float>::max(),
                float max = std::numeric_limits<float>::max()) const;

 private:
  const std::string* file_;
  const nlohmann::json* value_;
  std::string path_;
};

/// A content file longer than this is refused unread [bytes]: ours are a few kilobytes.
constexpr std::size_t kMaxContentFileBytes = 1 << 20;

/// Reads a content file's bytes; an unreadable or oversized file is a content error.
std::string ReadContentText(const std::string& path);
/// Reads and parses a JSON file; unreadable, oversized or malformed files are content errors.
nlohmann::json ReadJsonFile(const std::string& path);
/// Parses the text of content file `file`; malformed text is a content error.
nlohmann::json ParseJsonText(const std::string& file, const std::string& text);

}  // namespace scene
