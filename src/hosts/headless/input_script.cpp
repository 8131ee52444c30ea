/*
 * Turns pointer scripts from JSON text into steps and back, and finds the step that governs a
 * frame. Load reads a file and hands its text to Parse, which checks the members it knows before
 * converting them and throws at the first fault, so a caller gets a whole script or none. Parse
 * insists on strictly increasing (match, frame) order, and At relies on that order for its binary
 * search. ToText writes the members that Parse reads.
 */
#include "hosts/headless/input_script.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/files/json_text.h"
#include "platform/files/text_file.h"

namespace hosts {

namespace {

// Farther off the screen than this is no pointer at all [pixels].
constexpr double kFarthestPixel = 1.0e7;

// Puts the source and the JSON path before the reason, as in "run.json: $.fps: expected ...". It
// never returns, so callers use a value right after its check.
[[noreturn]] void Reject(const std::string& source, const std::string& where, const std::string& why) {
  throw std::invalid_argument(source + ": " + where + ": " + why);
}

// A whole number of `what` from `least` to `most`, checked before it is converted.
long long WholeNumber(const nlohmann::json& v, long long least, long long most) {
  // Unsigned values are handled first, because one beyond the signed range would not fit a long
  // long. A value out of range comes back just outside it: for 1 to 1000, 5000 gives 1001 and -7
  // gives 0, so callers need only a range test.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(most) ? most + 1 : static_cast<long long>(u);
  }
  // A string, null or fraction answers as one below the range and fails the same test; 3.0 does
  // too, since the parser stores it as a floating-point number.
  if (!v.is_number_integer()) return least - 1;
  return std::clamp(v.get<long long>(), least - 1, most + 1);
}

int ScreenSide(const nlohmann::json& screen, const char* key, const std::string& source) {
  const auto it = screen.find(key);
  if (it == screen.end()) Reject(source, std::string("$.screen.") + key, "missing");
  const long long side = WholeNumber(*it, 1, 100000);
  if (side < 1 || side > 100000)
    Reject(source, std::string("$.screen.") + key, "expected a whole number of pixels, 1 to 100000");
  return static_cast<int>(side);
}

float Coordinate(const nlohmann::json& step, const char* key, const std::string& where,
                 const std::string& source) {
  // Indexing a const object needs the key to be there; Parse calls this after it has found both x
  // and y.
  const auto& v = step[key];
  if (!v.is_number()) Reject(source, where + "." + key, "expected a number of pixels");
  const double pixels = v.get<double>();
  // Negated so that a NaN, for which the comparison is false, is refused too.
  if (!(std::abs(pixels) <= kFarthestPixel))
    Reject(source, where + "." + key, "expected a number of pixels within 10000000 of the screen");
  return static_cast<float>(pixels);
}

// The build's name is short text; anything longer is not ours.
constexpr std::size_t kLongestBuild = 100;

template <typename T>
std::optional<T> Term(const nlohmann::json& root, const char* key, long long least, long long most,
                      const std::string& source, const char* what) {
  // Absence is allowed and stays nullopt, while a value that is present but wrong throws.
  if (!root.contains(key)) return std::nullopt;
  const long long v = WholeNumber(root[key], least, most);
  if (v < least || v > most) Reject(source, std::string("$.") + key, what);
  return static_cast<T>(v);
}

// An absent key gives the empty string, so an empty string in the file is refused rather than read
// as absent.
std::string Text(const nlohmann::json& root, const char* key, const std::string& source) {
  if (!root.contains(key)) return {};
  const auto& v = root[key];
  if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > kLongestBuild)
    Reject(source, std::string("$.") + key, "expected a name of 1 to 100 characters");
  return v.get<std::string>();
}

}  // namespace

std::string InputScript::ContentText(std::uint64_t fingerprint) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the last digit, four bits at a time, and keeps the leading zeros, so the text has
  // the 16 digits Parse asks for: 0x2a ends in "2a" after fourteen zeros.
  for (int i = 15; i >= 0; --i, fingerprint >>= 4) text[static_cast<std::size_t>(i)] = kHex[fingerprint & 15u];
  return text;
}

// The result points into steps and must not be used after steps changes.
const InputStep* InputScript::At(long frame, int match) const {
  // Steps of every load carry match 0, so one ordering serves both kinds of script.
  const int key = steps.empty() || steps.front().match == 0 ? 0 : match;
  // Finds the first step later than the frame; the one before it governs. With steps at frames 0,
  // 10 and 20, frame 15 stops at 20 and takes the step of frame 10.
  auto after = std::upper_bound(steps.begin(), steps.end(), std::make_pair(key, frame),
                                [](const std::pair<int, long>& at, const InputStep& s) {
                                  return at < std::make_pair(s.match, s.frame);
                                });
  if (after == steps.begin()) return nullptr;
  const InputStep& step = *(after - 1);
  // The step before may belong to an earlier match, whose pointer does not carry over into this
  // one.
  return step.match == key ? &step : nullptr;
}

InputScript InputScript::Parse(const std::string& text, const std::string& source) {
  platform::JsonText parsed = platform::JsonText::Parse(text);
  if (!parsed.ok) Reject(source, parsed.path, parsed.reason);
  const nlohmann::json& root = parsed.value;
  if (!root.is_object()) Reject(source, "$", "expected an object with \"screen\" and \"steps\"");
  InputScript script;
  if (root.contains("screen")) {
    const auto& screen = root["screen"];
    if (!screen.is_object()) Reject(source, "$.screen", "expected {\"width\": W, \"height\": H}");
    script.width = ScreenSide(screen, "width", source);
    script.height = ScreenSide(screen, "height", source);
  }
  script.source = source;
  if (root.contains("seed")) {
    const auto& seed = root["seed"];
    // The second test admits a number that is stored as signed but is not negative.
    if (!seed.is_number_unsigned() && !(seed.is_number_integer() && seed.get<long long>() >= 0))
      Reject(source, "$.seed", "expected a whole number, 0 or more");
    script.seed = seed.get<std::uint64_t>();
  }
  script.level = Term<int>(root, "level", 1, 1000000, source, "expected a level number, 1 to 1000000");
  script.fps = Term<int>(root, "fps", 1, 1000, source, "expected frames per second, 1 to 1000");
  script.content = Text(root, "content", source);
  if (!script.content.empty() &&
      (script.content.size() != 16 || script.content.find_first_not_of("0123456789abcdef") != std::string::npos))
    Reject(source, "$.content", "expected the content's fingerprint, 16 hex digits");
  script.build = Text(root, "build", source);
  if (!root.contains("steps") || !root["steps"].is_array()) Reject(source, "$.steps", "expected an array of steps");
  platform::Vec2 last{0.0f};
  bool havePosition = false;
  const auto& steps = root["steps"];
  // The first step decides for the whole list and the others must agree, because At looks at the
  // first step alone to choose its key.
  const bool perMatch = !steps.empty() && steps[0].is_object() && steps[0].contains("match");
  // Starts below (0, 0), so that a first step at frame 0 passes the strict comparison.
  std::pair<int, long> previous{0, -1};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    const std::string where = "$.steps[" + std::to_string(i) + "]";
    if (!step.is_object()) Reject(source, where, "expected an object");
    InputStep s;
    if (step.contains("match") != perMatch)
      Reject(source, where, "give every step a match, or none: steps without one apply to every match");
    if (perMatch) {
      const long long match = WholeNumber(step["match"], 1, 1000000);
      if (match < 1 || match > 1000000) Reject(source, where + ".match", "expected a scene load number, 1 to 1000000");
      s.match = static_cast<int>(match);
    }
    // A missing frame becomes -1 and is refused by the same test as a bad one.
    const long long frame = step.contains("frame") ? WholeNumber(step["frame"], 0, 1LL << 40) : -1;
    if (frame < 0 || frame > (1LL << 40)) Reject(source, where + ".frame", "expected a whole frame number, 0 or more");
    if (!step.contains("down") || !step["down"].is_boolean()) Reject(source, where + ".down", "expected true or false");
    s.frame = static_cast<long>(frame);
    if (std::make_pair(s.match, s.frame) <= previous)
      Reject(source, where + ".frame", perMatch ? "steps must come in increasing match and frame order"
                                                : "steps must come in increasing frame order");
    previous = {s.match, s.frame};
    s.down = step["down"].get<bool>();
    const bool hasX = step.contains("x"), hasY = step.contains("y");
    if (hasX != hasY) Reject(source, where, "give both x and y, or neither");
    if (hasX) {
      last = {Coordinate(step, "x", where, source), Coordinate(step, "y", where, source)};
      havePosition = true;
    } else if (s.down && !havePosition) {
      Reject(source, where, "a press needs a position (x and y)");
    }
    // Without coordinates a step takes the last ones given, even from an earlier match, so a
    // release needs just a frame and "down".
    s.position = last;
    script.steps.push_back(s);
  }
  return script;
}

InputScript InputScript::Load(const std::string& path) {
  const platform::TextFile file = platform::TextFile::Read(path, kMaxFileBytes);
  if (!file.read()) throw std::invalid_argument(path + ": " + file.problem);
  return Parse(file.text, path);
}

std::string InputScript::ToText() const {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const InputStep& s : this->steps) {
    nlohmann::ordered_json step;
    // Match 0 is left out: Parse takes numbers from 1 and reads absence as every load.
    if (s.match > 0) step["match"] = s.match;
    step["frame"] = s.frame;
    step["down"] = s.down;
    // A float widens to double without loss and the dump writes enough digits to read it back, so
    // positions return exactly.
    step["x"] = s.position.x;
    step["y"] = s.position.y;
    steps.push_back(std::move(step));
  }
  nlohmann::ordered_json doc;
  doc["screen"] = {{"width", width}, {"height", height}};
  nlohmann::ordered_json terms = nlohmann::ordered_json::object();
  if (seed) terms["seed"] = *seed;
  if (level) terms["level"] = *level;
  if (fps) terms["fps"] = *fps;
  if (!content.empty()) terms["content"] = content;
  if (!build.empty()) terms["build"] = build;
  doc["steps"] = std::move(steps);
  // One step a line: a recording stays readable and diffs well.
  std::string text = "{\"screen\": " + doc["screen"].dump();
  for (const auto& [key, value] : terms.items()) text += ", " + nlohmann::json(key).dump() + ": " + value.dump();
  text += ",\n \"steps\": [";
  for (std::size_t i = 0; i < doc["steps"].size(); ++i)
    text += (i ? ",\n  " : "\n  ") + doc["steps"][i].dump();
  return text + "\n ]}\n";
}

}  // namespace hosts
