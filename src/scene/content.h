#pragma once
// Everything the game is played with, as loaded from content/levels.json and
// content/scene.json and checked field by field before any scene is built. Templates and
// levels live here for the whole run, so that a reload finds them unchanged.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "match/game_manager.h"
#include "match/level.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/render/color.h"

namespace scene {

struct BoxSpec {
  std::string name;
  platform::Vec3 center{0.0f};  // [world units]
  platform::Vec3 size{1.0f};    // [world units]
  float yaw = 0.0f;             // [degrees]
};

struct BumperSpec {
  std::string name;
  platform::Vec3 position{0.0f};
  float yaw = 0.0f;  // [degrees]: the drum recoils backward along this facing
};

// What lies around the arena, seen past its walls: a ground in its own colour with trees and
// rocks on it. It is only looked at: nothing stands or walks on it.
struct SurroundContent {
  float width = 24.0f;  // [world units] beyond the walls on every side
  platform::Color32 groundColor, treeColor, trunkColor, rockColor;
  int trees = 0, rocks = 0;
};

struct MatchContent {
  float levelTime = game::GameManager::kDefaultLevelTime;  // [seconds]
  float attackTime = 1.0f;   // [seconds]
  float peaceTime = 2.0f;    // [seconds]
  std::vector<platform::Color32> fogColors;
};

struct ArenaContent {
  platform::Vec2 floorSize{30.0f, 30.0f};  // [world units] along x and z
  platform::Color32 floorColor;
  int paintWidth = 1024, paintHeight = 1024;  // [texels]
  float wallHeight = 2.0f, wallThickness = 1.0f;  // [world units]
  platform::Color32 wallColor, obstacleColor;
  std::vector<BoxSpec> obstacles;
  std::vector<BumperSpec> bumpers;
  float bumperRadius = 0.8f, bumperHeight = 1.2f, bumperMass = 40.0f, bumperDamping = 0.9f;
  float bumperTriggerMargin = 0.25f;  // [world units] the push-back zone reaches past the drum
  float pushBackSpeed = 8.0f;
  platform::Color32 bumperColor;
  float splashLife = 0.65f;  // [seconds]
  platform::Vec3 cameraOffset{0.0f, 15.0f, -10.0f};
  float cameraFieldOfView = 55.0f;  // [degrees, vertical]
  // The game frame: width over height of everything a rule calls on screen (what the camera
  // sees for splashes, run animations and a fallen rival's removal), the same in every host and
  // on every window. Our content makes it 9:16, a portrait phone's, with the HUD's reference
  // screen of the same shape. Portrait phones from 16:9 to 21:9 are that tall or taller: at the
  // same vertical field of view they see the frame's full height and a slice of its width (at
  // 21:9, three quarters of it round the player), so nothing they show lies outside it. A
  // landscape window shows the frame whole at its full height, pillarboxed; showing it more of
  // the arena would show what the game does not see (look/view_frame.h).
  float cameraAspect = 0.5625f;
  float cameraFollowRate = 8.0f;  // [per second]
  float cameraLookAhead = 0.0f;   // [world units] the camera aims this far ahead (+z) of the player
  SurroundContent surround;
  platform::Vec2 fogSize{120.0f, 120.0f};
  float fogHeight = -0.6f;
  platform::Color32 fogColor;
  float navCellSize = 0.15f, navCellHeight = 0.1f, navAgentRadius = 0.45f, navAgentHeight = 1.8f,
        navAgentMaxClimb = 0.3f;
};

struct CapsuleSpec {
  float radius = 0.4f, height = 1.6f;  // [world units]
};

struct TriggerBoxSpec {
  platform::Vec3 center{0.0f};
  platform::Vec3 size{1.0f};
};

struct PlayerContent {
  platform::Vec3 spawn{0.0f};
  float runningSpeed = 0.0f, divingSpeed = 0.0f;  // [units per second]
  float rotationSpeed = 2.0f;  // [per second]
  float mass = 1.0f;
  float linearDamping = 0.5f;  // share of speed lost per second, 0..1
  CapsuleSpec body;
  TriggerBoxSpec frontTrigger;
  platform::Color32 paintColor;
  float paintRadius = 0.55f;  // [world units]
  platform::Vec3 frontPaintOffset{0.0f}, backPaintOffset{0.0f}, colorReaderOffset{0.0f};
  float hipHeight = 0.75f, legLength = 0.72f, footRadius = 0.12f;
  float runCycleRate = 2.2f;  // [cycles per second]
  platform::Color32 color, brushColor;
};

struct RivalKind {
  float speed = 5.0f, acceleration = 10.0f, angularSpeed = 240.0f, stoppingDistance = 0.3f;
  float sightRange = 4.0f, attackRange = 2.0f, walkPointRange = 6.0f;  // [world units]
  float paintRadius = 0.5f;
};

struct RivalContent {
  std::string id;
  RivalKind kind;
  platform::Vec3 position{0.0f};
  float yaw = 0.0f;
};

struct RivalShared {
  CapsuleSpec body;
  TriggerBoxSpec frontTrigger;
  std::uint32_t whatIsGround = 0, whatIsPlayer = 0;
  float hipHeight = 0.75f, legLength = 0.72f;
  bool updateRotation = true;
};

struct UiContent {
  /// The reference screen the widgets are laid out on [pixels].
  int screenWidth = platform::kDefaultScreen.width, screenHeight = platform::kDefaultScreen.height;
  std::string title, startHint, winTitle, loseTitle, nextLabel, replayLabel, restartLabel;
  /// One-line tips the start screen shows in turn.
  std::vector<std::string> tips;
  /// The lose screen after a rival's knock-out: this, then the rival's name.
  std::string knockedOutBy;
  std::string pausedTitle, resumeLabel, quitLabel;
  float barHeight = 56.0f, rowHeight = 64.0f;
};

struct Content {
  std::string levelsFile, sceneFile;
  MatchContent match;
  std::vector<std::pair<int, int>> layersApart;
  ArenaContent arena;
  PlayerContent player;
  RivalShared rival;
  std::map<std::string, RivalContent> rivals;
  UiContent ui;
  std::vector<game::Level> levels;
  /// Odd but playable content (eight rivals, extra names): one line each.
  std::vector<std::string> warnings;
  /// FNV-1a 64 of levels.json's bytes, then scene.json's: what a record names as its content.
  std::uint64_t fingerprint = 0;

  // Templates built from the above; levels point at these.
  std::map<std::string, platform::Template> rivalTemplates;
  platform::Template playerTemplate, splashTemplate, boardRowTemplate;
};

/// Loads and checks both content files of `directory`; a broken file throws ContentError.
std::unique_ptr<Content> LoadContent(const std::string& directory);
/// The same from the two files' texts, reported under the files' names (tests and fuzzing).
std::unique_ptr<Content> ParseContent(const std::string& sceneFile, const std::string& sceneText,
                                      const std::string& levelsFile, const std::string& levelsText);

}  // namespace scene
