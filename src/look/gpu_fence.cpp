#include "look/gpu_fence.h"

#include <GLES3/gl3.h>

namespace presentation {

GpuFence::GpuFence() {
  sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Sent on its way now: a fence still waiting in the page's own queue never passes.
  glFlush();
}

GpuFence::~GpuFence() {
  if (sync_) glDeleteSync(static_cast<GLsync>(sync_));
}

bool GpuFence::Passed() {
  if (passed_ || !sync_) return true;
  GLint status = GL_UNSIGNALED;
  GLsizei length = 0;
  glGetSynciv(static_cast<GLsync>(sync_), GL_SYNC_STATUS, 1, &length, &status);
  passed_ = status == GL_SIGNALED;
  return passed_;
}

}  // namespace presentation
