/*
 * Copies a mesh into static GL buffers tied together by one vertex array, so a draw needs only
 * that array and the index count.
 */
#include "look/gl_mesh.h"

#include <GLES3/gl3.h>

#include <cstddef>

namespace presentation {

GlMesh Upload(const MeshData& data) {
  GlMesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The bound vertex array records this binding, so it must be bound before this line.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  // Indices are 16 bits wide, so draws must pass GL_UNSIGNED_SHORT.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  return m;
}

void Release(GlMesh& m) {
  glDeleteBuffers(1, &m.ibo);
  glDeleteBuffers(1, &m.vbo);
  glDeleteVertexArrays(1, &m.vao);
  // With the names back at 0, a second Release does nothing, as GL ignores deleting 0.
  m = GlMesh{};
}

}  // namespace presentation
