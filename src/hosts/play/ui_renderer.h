#pragma once
// Draws the widgets of the active panels over the scene: images as tinted rectangles, texts in
// DejaVu Sans Bold, white with a dark outline so they read on any floor. Positions and sizes
// come from the reference screen through a UiCanvas. Needs a current GL context for its whole
// life.
#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace hosts {

class UiCanvas;

class UiRenderer {
 public:
  /// Builds the shader and bakes the font at `fontPath`; without a readable font the texts
  /// are left out (see warning()). Throws std::runtime_error when the driver refuses a shader.
  explicit UiRenderer(const std::string& fontPath);
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;
  ~UiRenderer();

  /// Why texts cannot be drawn, or "" when they can.
  const std::string& warning() const;
  /// Draws every active image and text of the scene onto the canvas's screen.
  void Draw(const platform::Engine& engine, const UiCanvas& canvas);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hosts
