#pragma once
// A bot that plays through the pointer only, as a person would: taps the start screen, then
// holds one finger down and drags it toward the floor it wants to paint, away from walls and
// from rivals that face it, and now and then runs back over its own paint to dive. It reads
// the scene and never writes it; its choices come from its own generator, so a run with the
// same seed plays the same way, and switching it on leaves the engine's generator alone.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace platform {
class Engine;
}  // namespace platform

namespace game {
struct MatchView;
}  // namespace game

namespace hosts {

class Autopilot {
 public:
  /// What the finger does in the coming frame.
  struct PointerState {
    bool held = false;
    /// [pixels], origin at the bottom-left corner.
    platform::Vec2 position{0.0f};
  };

  /// A bot whose choices follow from `seed` alone.
  explicit Autopilot(std::uint64_t seed);

  /// The pointer for the coming frame; call once per frame, before the frame runs.
  PointerState Next(platform::Engine& engine, int screenWidth, int screenHeight);

 private:
  /// What a heading offers: fresh floor, or (on a dive run) the bot's own paint.
  enum class Goal { Paint, Dive };

  void BeginScene(const platform::Engine& engine);
  PointerState OnStartScreen(double now);
  PointerState WhilePlaying(platform::Engine& engine, double now);
  bool ContinueTap(PointerState* out);
  void UpdateDiveRun(const game::MatchView& match, double now);
  void Plan(platform::Engine& engine, const game::MatchView& match, double now);
  float Score(platform::Engine& engine, const game::MatchView& match, platform::Vec3 facing,
              platform::Vec3 heading, Goal goal) const;
  std::vector<platform::Vec3> PredictPath(const game::MatchView& match, platform::Vec3 facing,
                                          platform::Vec3 heading) const;
  float FloorScore(const game::MatchView& match, const std::vector<platform::Vec3>& path,
                   Goal goal) const;
  float WallScore(platform::Engine& engine, const std::vector<platform::Vec3>& path) const;
  float OpenDistance(platform::Engine& engine, platform::Vec3 position,
                     platform::Vec3 heading) const;
  float RivalScore(const game::MatchView& match, const std::vector<platform::Vec3>& path,
                   platform::Vec3 heading) const;

  platform::Random random_;
  int scene_ = -1;
  platform::Vec2 centre_{540.0f, 960.0f};

  // The start tap.
  double tapAt_ = 0.0;
  int tapFramesLeft_ = 0;
  bool tapped_ = false;
  platform::Vec2 tapPosition_{0.0f};

  // The drag: the finger rests at anchor + heading × dragPixels while held.
  bool held_ = false;
  int liftFrames_ = 0;
  platform::Vec2 anchor_{0.0f};
  platform::Vec2 finger_{0.0f};
  platform::Vec3 heading_{0.0f, 0.0f, 1.0f};
  float dragPixels_ = 150.0f;
  double nextPlan_ = 0.0;
  double dragFrom_ = -1.0;

  // Dive runs: now and then the bot heads back over its own paint for a second or two.
  bool diveRun_ = false;
  double nextDiveRun_ = 0.0;
  double diveRunGiveUp_ = 0.0;
  double diveBegan_ = -1.0;
  double diveHold_ = 0.0;
};

}  // namespace hosts
