#pragma once
// One linked GLSL ES 3.00 program of the look's two renderers, the scene's and the HUD's (in the
// desktop window and in the browser). Needs a current GL context for its whole life.
#include <string>
#include <unordered_map>

namespace presentation {

class GlProgram {
 public:
  /// Compiles and links the two stages; a compile or link error throws std::runtime_error
  /// with the driver's log, named by `name`.
  GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();

  /// Makes this the program later draws use.
  void Use() const;
  /// Location of uniform `name`, -1 when the program has none by that name. `name` must stay
  /// alive with the program (a string literal): locations are kept by its address.
  int Uniform(const char* name) const;

 private:
  unsigned id_ = 0;
  mutable std::unordered_map<const char*, int> uniforms_;
};

}  // namespace presentation
