/*
 * Checked reading of one JSON value: a JsonField points at the value and at the file name, and
 * carries its path as text. Going down with operator[] or At makes a new field with a longer path,
 * so a failed check anywhere below can name its spot by calling Fail, which throws ContentError.
 * Both pointers are borrowed: the parsed document and the file name string must outlive the fields
 * made from them. The free functions at the end produce that document from a file or a text, and
 * report their own failures with the same error type.
 */
#include "scene/json_field.h"

#include <cmath>
#include <sstream>

#include "platform/files/json_text.h"
#include "platform/files/text_file.h"

namespace scene {

namespace {
// The default case stands for the integer, unsigned and floating kinds, which the messages do not
// tell apart.
std::string Describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    default: return "a number";
  }
}

// A stream prints 0.05 as 0.05, where std::to_string would give 0.050000.
std::string FormatNumber(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}
}  // namespace

void JsonField::Fail(const std::string& reason) const { throw ContentError(*file_, path_, reason); }

JsonField JsonField::operator[](std::string_view key) const {
  RequireObject();
  auto it = value_->find(key);
  if (it == value_->end()) Fail("missing field '" + std::string(key) + "'");
  // The child's path takes an excerpt of the key, limited by 40, so a very long key cannot swamp
  // the message.
  return JsonField(*file_, *it, path_ + "." + platform::Excerpt(std::string(key), 40));
}

// Answers false for a value that is not an object, where operator[] would fail. A member that is
// present but null counts as present.
bool JsonField::Has(std::string_view key) const {
  return value_->is_object() && value_->contains(key);
}

JsonField JsonField::At(std::size_t i) const {
  // Size() also checks that this is an array, so the indexing below never meets another kind of
  // value.
  if (i >= Size()) Fail("has no entry " + std::to_string(i));
  return JsonField(*file_, (*value_)[i], path_ + "[" + std::to_string(i) + "]");
}

std::size_t JsonField::Size() const {
  if (!value_->is_array()) Fail("expected an array, found " + Describe(*value_));
  return value_->size();
}

const JsonField& JsonField::RequireObject() const {
  if (!value_->is_object()) Fail("expected an object, found " + Describe(*value_));
  return *this;
}

// The default bounds span the finite floats, so a call without bounds still refuses 1e39, which a
// double holds but a float does not.
float JsonField::Float(float min, float max) const {
  if (!value_->is_number()) Fail("expected a number, found " + Describe(*value_));
  const double v = value_->get<double>();
  auto outOfRange = [&] { Fail(FormatNumber(v) + " is out of range " + FormatNumber(min) + " to " + FormatNumber(max)); };
  // Past the float range the conversion itself would be undefined.
  if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) outOfRange();
  // The bounds are floats, so the value is compared as the float the game will use: a bound of
  // 0.05 accepts 0.05.
  const float f = static_cast<float>(v);
  if (f < min || f > max) outOfRange();
  return f;
}

int JsonField::Int(int min, int max) const {
  // Goes by how the number was parsed: 2 is accepted, 2.0 is a floating value and is refused.
  if (!value_->is_number_integer()) Fail("expected a whole number, found " + Describe(*value_));
  auto outOfRange = [&](const std::string& text) {
    Fail(text + " is out of range " + std::to_string(min) + " to " + std::to_string(max));
  };
  // The parser keeps non-negative whole numbers as unsigned 64-bit and negative ones as signed.
  // Comparing at 64 bits before narrowing means 3000000000 is reported as out of range and does
  // not wrap into some other int.
  if (value_->is_number_unsigned()) {
    const auto v = value_->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(max) || (min > 0 && v < static_cast<std::uint64_t>(min)))
      outOfRange(std::to_string(v));
    return static_cast<int>(v);
  }
  const auto v = value_->get<std::int64_t>();
  if (v < min || v > max) outOfRange(std::to_string(v));
  return static_cast<int>(v);
}

bool JsonField::Bool() const {
  if (!value_->is_boolean()) Fail("expected true or false, found " + Describe(*value_));
  return value_->get<bool>();
}

std::string JsonField::String() const {
  if (!value_->is_string()) Fail("expected a string, found " + Describe(*value_));
  return value_->get<std::string>();
}

std::string JsonField::Name() const {
  std::string s = String();
  if (s.empty()) Fail("must not be empty");
  return s;
}

platform::Vec3 JsonField::Vec3() const {
  if (Size() != 3) Fail("expected [x, y, z]");
  return {At(0).Float(), At(1).Float(), At(2).Float()};
}

platform::Vec2 JsonField::Vec2() const {
  if (Size() != 2) Fail("expected [x, y]");
  return {At(0).Float(), At(1).Float()};
}

platform::Color32 JsonField::Color() const {
  if (Size() != 4) Fail("expected a colour [r, g, b, a]");
  // The braces below evaluate from left to right, so with several bad channels the first one is
  // reported.
  auto channel = [&](std::size_t i) { return static_cast<std::uint8_t>(At(i).Int(0, 255)); };
  return {channel(0), channel(1), channel(2), channel(3)};
}

std::uint32_t JsonField::LayerMask() const {
  std::uint32_t mask = 0;
  // [0, 3] gives 1 | 8 = 9. An empty list gives 0, and a repeated layer changes nothing.
  for (std::size_t i = 0; i < Size(); ++i) mask |= 1u << At(i).Int(0, 31);
  return mask;
}

// The range applies only to a value found in the file; the fallback is returned unchecked.
float JsonField::FloatOr(std::string_view key, float fallback, float min, float max) const {
  return Has(key) ? (*this)[key].Float(min, max) : fallback;
}

std::string ReadContentText(const std::string& path) {
  platform::TextFile file = platform::TextFile::Read(path, kMaxContentFileBytes);
  // Here the path $ stands for the file as a whole, since nothing has been parsed yet.
  if (!file.read()) throw ContentError(path, "$", file.problem);
  return std::move(file.text);
}

nlohmann::json ReadJsonFile(const std::string& path) { return ParseJsonText(path, ReadContentText(path)); }

nlohmann::json ParseJsonText(const std::string& file, const std::string& text) {
  // Checked here as well because a text can arrive without passing through ReadContentText.
  if (text.size() > kMaxContentFileBytes)
    throw ContentError(file, "$", "is larger than " + std::to_string(kMaxContentFileBytes) + " bytes");
  platform::JsonText json = platform::JsonText::Parse(text);
  if (!json.ok) throw ContentError(file, json.path, json.reason);
  return std::move(json.value);
}

}  // namespace scene
