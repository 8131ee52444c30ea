#pragma once
// The physics layers of the arena, by number.

namespace scene::layers {

inline constexpr int kDefault = 0;  // knocked-out parts end here
inline constexpr int kPlayer = 6;   // the player's colliders
inline constexpr int kRival = 7;    // a rival's own object
inline constexpr int kGround = 8;   // the floor
inline constexpr int kWall = 9;     // walls, obstacles, drums
inline constexpr int kPushBack = 10;
inline constexpr int kSplash = 11;  // the player's feet
inline constexpr int kGear = 12;    // limbs and brushes of every painter

}  // namespace scene::layers
