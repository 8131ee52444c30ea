#pragma once
// A character's animation controller: boolean parameters ("Run") switch clips on, and each clip
// moves the posed parts of the character in waves over a shared cycle. The first clip whose
// parameter is true shows; the others fade out. With none on, the parts settle back to how the
// character was built. When disabled it lets go of the parts, so a ragdoll can take them over
// where they are. What the clips are (a stride, a dive) is the game's to say.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Object;

class Animator : public Component {
 public:
  /// A wave over the cycle: offset + amplitude × sin(2π × (cycles × phase − lag)), where the
  /// phase runs from 0 to 1 over one cycle.
  struct Wave {
    float offset = 0.0f;
    float amplitude = 0.0f;
    /// Waves per cycle.
    float cycles = 1.0f;
    /// How far the wave trails the cycle [its own waves].
    float lag = 0.0f;
    /// The wave's value at `phase`.
    float At(float phase) const;
    bool IsZero() const { return offset == 0.0f && amplitude == 0.0f; }
  };

  /// How a clip moves one part.
  struct Motion {
    /// Turn about the part's own x axis, away from its rest [degrees].
    Wave swing;
    /// Rise along its parent's up, above its rest [world units].
    Wave lift;
  };

  /// A pose that shows while the boolean parameter of its name is true.
  struct Clip {
    std::string parameter;
    /// motions[i] moves parts[i]; parts past the end of the list keep their rest.
    std::vector<Motion> motions;
  };

  /// The objects the animator poses; any may be empty.
  std::vector<Object*> parts;
  /// The clips, first first: of those whose parameter is true the first one shows.
  std::vector<Clip> clips;
  /// Cycles per second at speed scale 1.
  float cycleRate = 1.0f;
  /// Playback speed [multiple of cycleRate].
  float speedScale = 1.0f;
  /// How quickly a clip fades in or out [share of the whole per second].
  float blendRate = 8.0f;

  /// Sets boolean parameter `name`, creating it if needed.
  void SetBool(std::string_view name, bool value);
  /// Boolean parameter `name`; false when it was never set.
  bool GetBool(std::string_view name) const;

  void OnFirstEnable() override;
  void OnFrame() override;

 private:
  // One part's rest placement, captured when the animator first comes on, and which of its
  // placements any clip moves.
  struct Rest {
    Object* part = nullptr;
    Quat rotation = IdentityRotation();
    Vec3 position{0.0f};
    bool swings = false;
    bool lifts = false;
  };

  void CaptureRest();
  void AdvanceBlend(float seconds);
  void AdvancePhase(float seconds);
  void Apply() const;

  std::vector<std::pair<std::string, bool>> bools_;
  std::vector<Rest> rest_;
  // How much of each clip shows, 0..1, clip for clip.
  std::vector<float> weights_;
  // Cycle position, 0..1 [cycles].
  float phase_ = 0.0f;
};

}  // namespace platform
