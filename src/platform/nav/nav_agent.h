#pragma once
// A navigation agent: walks its object over the scene's navigation mesh to a destination,
// steering around walls and other agents, and (optionally) turns the object to face its way.
//
// The agent owns its object's position while it is enabled and its object active: each frame
// the object is put where the agent stands, its feet on the mesh (raised by the base offset). Game
// code that moves the object more than half a unit away (a knock-back, a respawn) moves the agent
// with it. Disabling the agent, or deactivating its object, halts the object where it stands at
// once; enabling it again picks up from the object's current position and heads for the destination
// it holds, including one set while it was disabled.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

struct NavAgentSettings {
  float speed = 3.5f;             ///< Top walking speed [world units/second].
  float acceleration = 8.0f;      ///< Largest change of velocity [world units/second²].
  float angularSpeed = 120.0f;    ///< Fastest turn toward the way it walks [degrees/second].
  float stoppingDistance = 0.0f;  ///< Stops this far short of the destination [world units].
  float radius = 0.5f;            ///< Room it keeps from other agents [world units].
  float height = 2.0f;            ///< [world units]
  bool updateRotation = true;     ///< Turns its object to face its movement.
  float baseOffset = 0.0f;        ///< Its object stands this far above the mesh [world units].
};

class NavAgent : public Component {
 public:
  NavAgent() = default;
  explicit NavAgent(const NavAgentSettings& settings) : settings_(Clamped(settings)) {}

  // --- Destination ----------------------------------------------------------------------
  /// Walks to the reachable mesh point nearest `target` (kept while disabled, see above).
  void SetDestination(Vec3 target);
  /// The mesh point it walks to (the requested point until the mesh has placed it).
  Vec3 destination() const { return destination_; }
  /// Holds a destination it has not reached yet, and is on the mesh to walk there.
  bool hasPath() const;
  /// Distance left along its path [world units]; 0 with no destination.
  float remainingDistance() const;
  /// Current velocity [world units/second]; zero while halted.
  Vec3 velocity() const { return velocity_; }
  /// Stands on the mesh as a member of the crowd (enabled, active, mesh built, room left).
  bool isOnNavMesh() const { return crowdIndex_ >= 0; }

  // --- Settings -------------------------------------------------------------------------
  const NavAgentSettings& settings() const { return settings_; }
  /// Takes effect from the next frame; negative values count as 0. To change one value, copy
  /// settings(), change it and pass the copy.
  void SetSettings(const NavAgentSettings& settings);

 protected:
  void OnAttached() override;
  void OnDetached() override;
  void OnEnabledChanged() override;

 private:
  friend class NavWorld;
  static NavAgentSettings Clamped(NavAgentSettings settings);

  NavAgentSettings settings_;

  // Destination as asked, and as placed on the mesh.
  bool hasDestination_ = false;
  Vec3 requested_{0.0f};
  Vec3 destination_{0.0f};
  bool destinationPlaced_ = false;
  std::uint32_t destinationPoly_ = 0;
  // The last request placed on the mesh and where it landed: rivals ask for the same point
  // frame after frame, and the same point on the same mesh lands in the same place.
  struct Projection {
    std::uint64_t mesh = 0;  // 0: none yet
    Vec3 requested{0.0f};
    bool placed = false;
    Vec3 destination{0.0f};
    std::uint32_t poly = 0;
  };
  Projection lastProjection_;

  // Crowd state, kept by NavWorld.
  enum class Stage {
    FollowingPath,  // the crowd steers it along its path
    FinalApproach,  // the end is in sight: it brakes straight onto its stopping point
    Arrived,        // halted at its stopping point
  };
  int crowdIndex_ = -1;
  Stage stage_ = Stage::FollowingPath;
  Vec3 pathEnd_{0.0f};
  Vec3 placed_{0.0f};
  Vec3 velocity_{0.0f};
  float remaining_ = 0.0f;
};

}  // namespace platform
