#pragma once
// Builds the game scene (build index 0) from the content, in the order the match needs: the
// screens first, then the match controller, the arena, the player, the camera and the counter.
namespace platform {
class Engine;
}

namespace scene {

struct Content;

/// Builds every object of the game scene into `engine`.
void BuildGameScene(platform::Engine& engine, const Content& content);

}  // namespace scene
