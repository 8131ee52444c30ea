#pragma once
// One linked GLSL ES 3.00 program of the look's two renderers, the scene's and the HUD's (in the
// desktop window and in the browser). Needs a current GL context for its whole life.
#include <string>
#include <unordered_map>

namespace presentation {

class GlProgram {
 public:
  /// Hands the two stages to the driver to compile and link, without waiting for it: a driver
  /// may do that work on threads of its own (a browser's GPU side always does) while the caller
  /// goes on. Finish() waits for it.
  GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();

  /// Whether the driver has finished compiling and linking, asked without waiting where the
  /// driver can say so (KHR_parallel_shader_compile); where it cannot, true.
  bool Linked() const;
  /// Waits until the program is linked; a compile or link error throws std::runtime_error with
  /// the driver's log, named by the program's name. Later calls return at once.
  void Finish() const;
  /// Makes this the program later draws use (Finish() first, if it was not called).
  void Use() const;
  /// Location of uniform `name`, -1 when the program has none by that name. `name` must stay
  /// alive with the program (a string literal): locations are kept by its address.
  int Uniform(const char* name) const;

 private:
  std::string name_;
  unsigned id_ = 0;
  // The stages until Finish() has read their logs, if it must.
  mutable unsigned vertex_ = 0, fragment_ = 0;
  mutable bool finished_ = false;
  mutable std::unordered_map<const char*, int> uniforms_;
};

}  // namespace presentation
