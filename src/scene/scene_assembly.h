#pragma once
// Builds the game scene (build index 0) from the content, in the order the match needs: the
// screens first, then the match controller, the arena, the player, the camera and the counter,
// and last the navigation mesh over the arena.
#include <vector>

#include "platform/core/engine.h"

namespace scene {

struct Content;

/// The steps that build the game scene, in order: "screens", "arena", "player", "navigation".
/// `content` must outlive them.
std::vector<platform::SceneStep> GameSceneSteps(const Content& content);
/// Builds every object of the game scene into `engine`: every step of GameSceneSteps at once.
void BuildGameScene(platform::Engine& engine, const Content& content);

}  // namespace scene
