#include "look/gl_program.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <stdexcept>
#include <vector>

namespace presentation {

namespace {

std::string Log(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
  if (isProgram)
    glGetProgramInfoLog(object, length, nullptr, text.data());
  else
    glGetShaderInfoLog(object, length, nullptr, text.data());
  return text.data();
}

GLuint CompileLater(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

// KHR_parallel_shader_compile's query: answered at once, true once the link has finished.
constexpr GLenum kCompletionStatus = 0x91B1;

// Whether the current context answers kCompletionStatus (the same for every context a process
// makes: one driver, one browser).
bool AnswersCompletion() {
  static const bool answers = [] {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return list && std::strstr(list, "GL_KHR_parallel_shader_compile") != nullptr;
  }();
  return answers;
}

}  // namespace

GlProgram::GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource)
    : name_(name) {
  // Status is read only after the link, and only when it failed: reading it earlier waits for
  // each stage in turn.
  vertex_ = CompileLater(GL_VERTEX_SHADER, vertexSource);
  fragment_ = CompileLater(GL_FRAGMENT_SHADER, fragmentSource);
  id_ = glCreateProgram();
  glAttachShader(id_, vertex_);
  glAttachShader(id_, fragment_);
  glLinkProgram(id_);
}

GlProgram::~GlProgram() {
  if (vertex_) glDeleteShader(vertex_);
  if (fragment_) glDeleteShader(fragment_);
  glDeleteProgram(id_);
}

bool GlProgram::Linked() const {
  if (finished_ || !AnswersCompletion()) return true;
  GLint done = GL_FALSE;
  glGetProgramiv(id_, kCompletionStatus, &done);
  return done == GL_TRUE;
}

void GlProgram::Finish() const {
  if (finished_) return;
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  std::string failure;
  if (ok != GL_TRUE) {
    // The stage that did not compile says why; a link error is the program's.
    for (const auto& [shader, stage] : {std::pair{vertex_, " vertex"}, std::pair{fragment_, " fragment"}}) {
      GLint compiled = GL_FALSE;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
      if (compiled != GL_TRUE && failure.empty()) failure = name_ + stage + " shader: " + Log(shader, false);
    }
    if (failure.empty()) failure = name_ + " program: " + Log(id_, true);
  }
  glDetachShader(id_, vertex_);
  glDetachShader(id_, fragment_);
  glDeleteShader(vertex_);
  glDeleteShader(fragment_);
  vertex_ = fragment_ = 0;
  finished_ = true;
  if (!failure.empty()) throw std::runtime_error(failure);
}

void GlProgram::Use() const {
  Finish();
  glUseProgram(id_);
}

int GlProgram::Uniform(const char* name) const {
  Finish();
  // Names come as literals: a draw asks for the same few every time.
  auto it = uniforms_.find(name);
  if (it == uniforms_.end()) it = uniforms_.emplace(name, glGetUniformLocation(id_, name)).first;
  return it->second;
}

}  // namespace presentation
