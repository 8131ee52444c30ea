#pragma once
// Draws the rendering model of the loaded scene with OpenGL ES 3.0: every shown renderer's
// shape in its material's colour, lit from above, seen from the main camera; the painted floor
// from its surface, uploading only the rows painted since the last frame; the paint sprays as
// round points; and, when asked, the debug lines. Needs a current GL context for its whole life.
#include <memory>

namespace platform {
class Camera;
class Engine;
}  // namespace platform

namespace hosts {

class GlRenderer {
 public:
  /// Builds the shaders and shape meshes; throws std::runtime_error when the driver refuses
  /// a shader. With `multisample` the scene's edges are smoothed where the driver can.
  explicit GlRenderer(bool multisample);
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  /// Whether the current context draws on the CPU (Mesa's llvmpipe and the like), where
  /// smoothing edges costs a large share of the frame.
  static bool DrawsInSoftware();

  /// Clears the screen and draws the scene onto a `width` × `height` [pixels] drawable; with
  /// `debugLines` the lines components recorded this frame go on top.
  void Draw(platform::Engine& engine, int width, int height, bool debugLines);

 private:
  void DrawFrom(const platform::Camera& camera, platform::Engine& engine, int width, int height,
                bool debugLines);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hosts
