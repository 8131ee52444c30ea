#pragma once
// A mesh uploaded to GL: its vertex array, buffers and index count. Needs a current GL
// context from Upload to Release.
#include "look/mesh_data.h"

namespace presentation {

struct GlMesh {
  unsigned vao = 0, vbo = 0, ibo = 0;
  int indexCount = 0;
};

/// Uploads `data`: positions at attribute 0, normals at 1.
GlMesh Upload(const MeshData& data);
/// Deletes what Upload made and empties `mesh`.
void Release(GlMesh& mesh);

}  // namespace presentation
