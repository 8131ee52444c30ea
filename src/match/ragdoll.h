#pragma once
// How a knocked-out character falls apart: its limbs go limp and a part comes loose. The player
// and the rivals fall the same way.
#include <vector>

namespace platform {
class Body;
class Object;
}  // namespace platform

namespace game::ragdoll {

/// Lets the limbs fall: each body, in list order, becomes physics-driven and the collider on its
/// object solid and switched on.
void Release(const std::vector<platform::Body*>& limbs);

/// A part comes loose: it moves to the knocked-out layer and gets a body of its own, with the
/// engine's default settings.
platform::Body& Loosen(platform::Object& part);

}  // namespace game::ragdoll
