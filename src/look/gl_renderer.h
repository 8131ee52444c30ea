#pragma once
// Draws the rendering model of the loaded scene with OpenGL ES 3.0: every shown renderer's
// shape in its material's colour, lit from above, seen from the main camera, with soft shadows
// on the ground; the painted floor from its surface, uploading only the texels painted since the
// last frame, its strokes smoothed on screen; the painters in their colours, outlined, with
// eyes on their fronts and a ring under the player's feet; the paint sprays and the window's
// effects as round soft points; and, when asked, the debug lines. What it knows of the match
// comes from a MatchSnapshot and the effects from a MatchLook. Needs a current GL context for
// its whole life. Works with WebGL 2 as well (GLSL ES 3.00 only).
#include <memory>

#include "look/match_look.h"
#include "look/match_snapshot.h"
#include "platform/core/math.h"
#include "platform/render/color.h"

namespace platform {
class Camera;
class Engine;
}  // namespace platform

namespace presentation {

class GlRenderer {
 public:
  /// Builds the shaders and shape meshes; the shaders link while the caller goes on (see
  /// ProgramsLinked and FinishPrograms). With `multisample` the scene's edges are smoothed
  /// where the driver can.
  explicit GlRenderer(bool multisample);
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;
  ~GlRenderer();

  /// Has the driver make the multisampled target for a `width` × `height` [pixels] drawable
  /// now, while the caller goes on; the first draw at that size finds it made.
  void PrepareTarget(int width, int height);
  /// Whether the driver has linked every shader (asked without waiting where it can say so).
  bool ProgramsLinked() const;
  /// Waits for the shaders; throws std::runtime_error when the driver refused one.
  void FinishPrograms() const;

  /// Whether the current context draws on the CPU (Mesa's llvmpipe and the like), where
  /// smoothing edges costs a large share of the frame.
  static bool DrawsInSoftware();

  /// Clears the screen and draws the scene onto a `width` × `height` [pixels] drawable, its
  /// painters as `snapshot` tells them apart and `look`'s effects with them; with `debugLines`
  /// the lines components recorded this frame go on top.
  void Draw(platform::Engine& engine, const MatchSnapshot& snapshot, const MatchLook& look, int width, int height,
            bool debugLines);

  /// Radius of the white ring round the player's feet [world units].
  static constexpr float kMarkerRadius = 0.72f;

  /// The colour behind everything: what shows where nothing of the scene is.
  static platform::ColorF SkyColor();

  /// What the drawing sees through `camera` on a `width` × `height` drawable, the eye thrown
  /// across the screen by `shake` [world units].
  static platform::Mat4 ViewProjection(const platform::Camera& camera, platform::Vec2 shake, int width, int height);

 private:
  void DrawFrom(const platform::Camera& camera, platform::Engine& engine, const MatchSnapshot& snapshot,
                const MatchLook& look, int width, int height, bool debugLines);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace presentation
