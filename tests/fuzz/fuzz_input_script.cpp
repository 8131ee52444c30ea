// Fuzzes the input-script reader: a script is read or refused with one line; a script read is
// written back as text that reads back to the very same steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "hosts/headless/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  hosts::InputScript script;
  try {
    script = hosts::InputScript::Parse(input, "script.json");
  } catch (const std::invalid_argument& e) {
    const std::string line = e.what();
    if (line.size() > 600 || line.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const hosts::InputScript back = hosts::InputScript::Parse(script.ToText(), "again.json");
  if (back.width != script.width || back.height != script.height || back.steps.size() != script.steps.size())
    std::abort();
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    const hosts::InputStep &a = script.steps[i], &b = back.steps[i];
    if (a.frame != b.frame || a.down != b.down || a.match != b.match || a.position != b.position) std::abort();
    if (script.At(a.frame, a.match == 0 ? 1 : a.match) == nullptr) std::abort();
  }
  return 0;
}
