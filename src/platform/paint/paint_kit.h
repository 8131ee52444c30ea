#pragma once
// The painting kit of the loaded scene: the floor's paintable texture, the decals that paint
// it and the colour readers that sample it. (Skeleton: the painting area fills it in.)
namespace platform {

class Engine;

class PaintKit {
 public:
  explicit PaintKit(Engine& engine);
  ~PaintKit();
  /// Stamps every active decal, swept from its last position, then lets readers notify.
  void Update();

 private:
  Engine& engine_;
};

}  // namespace platform
