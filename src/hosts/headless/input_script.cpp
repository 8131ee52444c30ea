#include "hosts/headless/input_script.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace hosts {

namespace {

[[noreturn]] void Reject(const std::string& source, const std::string& where, const std::string& why) {
  throw std::invalid_argument(source + ": " + where + ": " + why);
}

int ScreenSide(const nlohmann::json& screen, const char* key, const std::string& source) {
  const auto it = screen.find(key);
  if (it == screen.end()) Reject(source, std::string("$.screen.") + key, "missing");
  if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 100000)
    Reject(source, std::string("$.screen.") + key, "expected a whole number of pixels, 1 to 100000");
  return it->get<int>();
}

float Coordinate(const nlohmann::json& step, const char* key, const std::string& where,
                 const std::string& source) {
  const auto& v = step[key];
  if (!v.is_number()) Reject(source, where + "." + key, "expected a number of pixels");
  return v.get<float>();
}

}  // namespace

const InputStep* InputScript::At(long frame) const {
  const InputStep* current = nullptr;
  for (const InputStep& s : steps) {
    if (s.frame > frame) break;
    current = &s;
  }
  return current;
}

InputScript InputScript::Parse(const std::string& text, const std::string& source) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    Reject(source, "$", std::string("not valid JSON: ") + e.what());
  }
  if (!root.is_object()) Reject(source, "$", "expected an object with \"screen\" and \"steps\"");
  InputScript script;
  if (root.contains("screen")) {
    const auto& screen = root["screen"];
    if (!screen.is_object()) Reject(source, "$.screen", "expected {\"width\": W, \"height\": H}");
    script.width = ScreenSide(screen, "width", source);
    script.height = ScreenSide(screen, "height", source);
  }
  if (!root.contains("steps") || !root["steps"].is_array()) Reject(source, "$.steps", "expected an array of steps");
  platform::Vec2 last{0.0f};
  bool havePosition = false;
  long previousFrame = -1;
  for (std::size_t i = 0; i < root["steps"].size(); ++i) {
    const auto& step = root["steps"][i];
    const std::string where = "$.steps[" + std::to_string(i) + "]";
    if (!step.is_object()) Reject(source, where, "expected an object");
    if (!step.contains("frame") || !step["frame"].is_number_integer() || step["frame"].get<long long>() < 0)
      Reject(source, where + ".frame", "expected a whole frame number, 0 or more");
    if (!step.contains("down") || !step["down"].is_boolean()) Reject(source, where + ".down", "expected true or false");
    InputStep s;
    s.frame = step["frame"].get<long>();
    if (s.frame <= previousFrame) Reject(source, where + ".frame", "steps must come in increasing frame order");
    previousFrame = s.frame;
    s.down = step["down"].get<bool>();
    const bool hasX = step.contains("x"), hasY = step.contains("y");
    if (hasX != hasY) Reject(source, where, "give both x and y, or neither");
    if (hasX) {
      last = {Coordinate(step, "x", where, source), Coordinate(step, "y", where, source)};
      havePosition = true;
    } else if (s.down && !havePosition) {
      Reject(source, where, "a press needs a position (x and y)");
    }
    s.position = last;
    script.steps.push_back(s);
  }
  return script;
}

InputScript InputScript::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path);
}

}  // namespace hosts
