#include "hosts/headless/autopilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/paint/floor_area.h"
#include "platform/paint/paintable_texture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_texture.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"

namespace hosts {

using platform::Vec2;
using platform::Vec3;

namespace {
// A person looks at the start screen for a moment before tapping it.
constexpr float kTapPauseMin = 0.4f, kTapPauseMax = 1.3f;
constexpr int kTapFramesMin = 2, kTapFramesMax = 6;
// Where on the screen the start tap lands, around the centre [pixels].
constexpr float kTapScatter = 60.0f;
// The finger rests this far from where it went down: well inside the eighth of a 1920-pixel
// screen at which the game starts pulling the drag origin along [pixels].
constexpr float kDragMin = 135.0f, kDragMax = 165.0f;
// A person glances at the floor and changes their mind a few times a second [seconds].
constexpr float kPlanMin = 0.25f, kPlanMax = 0.4f;
// Turns sharper than this are made by lifting the finger and starting a fresh drag [degrees].
constexpr float kAbruptTurn = 100.0f;
constexpr int kCandidates = 16;

// The floor is 30 × 30 units around the origin; the bot keeps 2 units off its edge.
constexpr float kSafeHalfSize = 13.0f;
// Running at 9 to 12 units a second and turning gently, the character needs about this much
// room ahead to turn away from a wall [world units].
constexpr float kTurnRoom = 5.0f;
constexpr float kBlockedRoom = 1.5f;
constexpr int kObstacleLayer = 9;
constexpr float kLookAhead = 7.0f;
// Eye height of the wall check: above the floor, below the top of the lowest crate.
constexpr float kRayHeight = 0.6f;

// A rival this close whose front points at the player is a threat [world units].
constexpr float kThreatRange = 4.0f;
constexpr float kThreatFacing = 0.5f;
// Any rival this close is not walked into head first [world units].
constexpr float kCrowdRange = 2.5f;

// Dive runs: every 6 to 10 s of play, for a dive of 1 to 2 s, given up after 4 s of trying.
constexpr float kDiveEveryMin = 6.0f, kDiveEveryMax = 10.0f;
constexpr float kDiveHoldMin = 1.0f, kDiveHoldMax = 2.0f;
constexpr float kDiveTryFor = 4.0f;

Vec3 Flat(Vec3 v) { return platform::NormalizedOrZero(Vec3(v.x, 0.0f, v.z)); }

bool IsOwnPaint(platform::Color32 texel, platform::Color32 own) {
  // Painters' colours are told apart on red and blue, as the standings do.
  return texel.r == own.r && texel.b == own.b;
}
}  // namespace

Autopilot::Autopilot(std::uint64_t seed) : random_(seed) {}

Autopilot::PointerState Autopilot::Next(platform::Engine& engine, int screenWidth, int screenHeight) {
  centre_ = Vec2(static_cast<float>(screenWidth) * 0.5f, static_cast<float>(screenHeight) * 0.5f);
  if (engine.sceneLoads() != scene_) BeginScene(engine);
  if (!game::GameManager::Instance || !game::UIManager::Instance || !game::Player::Instance)
    return {false, centre_};
  const double now = engine.time().now;
  switch (game::UIManager::Instance->gameState()) {
    case game::GameState::Start:
      return OnStartScreen(now);
    case game::GameState::Play:
      return WhilePlaying(engine, now);
    default:
      held_ = false;
      return {false, finger_};
  }
}

void Autopilot::BeginScene(const platform::Engine& engine) {
  scene_ = engine.sceneLoads();
  const double now = engine.time().now;
  tapAt_ = now + random_.Range(kTapPauseMin, kTapPauseMax);
  tapFramesLeft_ = random_.Range(kTapFramesMin, kTapFramesMax + 1);
  tapped_ = false;
  tapPosition_ = centre_ + Vec2(random_.Range(-kTapScatter, kTapScatter), random_.Range(-kTapScatter, kTapScatter));
  held_ = false;
  liftFrames_ = 0;
  finger_ = centre_;
  heading_ = Vec3(0.0f, 0.0f, 1.0f);
  nextPlan_ = 0.0;
  diveRun_ = false;
  nextDiveRun_ = -1.0;
  diveBegan_ = -1.0;
}

// --- The start screen ------------------------------------------------------------------------

Autopilot::PointerState Autopilot::OnStartScreen(double now) {
  if (!tapped_ && now >= tapAt_) tapped_ = true;
  PointerState out{false, tapPosition_};
  if (tapped_) ContinueTap(&out);
  return out;
}

bool Autopilot::ContinueTap(PointerState* out) {
  if (!tapped_ || tapFramesLeft_ <= 0) return false;
  --tapFramesLeft_;
  *out = {true, tapPosition_};
  finger_ = tapPosition_;
  return true;
}

// --- Play ------------------------------------------------------------------------------------

Autopilot::PointerState Autopilot::WhilePlaying(platform::Engine& engine, double now) {
  PointerState tap;
  if (ContinueTap(&tap)) return tap;
  if (nextDiveRun_ < 0.0) nextDiveRun_ = now + random_.Range(kDiveEveryMin, kDiveEveryMax);
  if (held_ && now >= nextPlan_) Plan(engine, now);
  if (liftFrames_ > 0) {
    --liftFrames_;
    held_ = false;
    return {false, finger_};
  }
  if (!held_) {
    // A fresh press: the drag is measured from here, so the finger goes down mid-screen.
    held_ = true;
    anchor_ = centre_;
    finger_ = anchor_;
    return {true, finger_};
  }
  finger_ = anchor_ + Vec2(heading_.x, heading_.z) * dragPixels_;
  return {true, finger_};
}

void Autopilot::UpdateDiveRun(double now) {
  const game::Player& player = *game::Player::Instance;
  if (!diveRun_) {
    if (now < nextDiveRun_) return;
    diveRun_ = true;
    diveRunGiveUp_ = now + kDiveTryFor;
    diveHold_ = random_.Range(kDiveHoldMin, kDiveHoldMax);
    diveBegan_ = -1.0;
    return;
  }
  if (player.isDiving && diveBegan_ < 0.0) diveBegan_ = now;
  const bool heldLongEnough = diveBegan_ >= 0.0 && now - diveBegan_ >= diveHold_;
  const bool surfaced = diveBegan_ >= 0.0 && !player.isDiving;
  if (heldLongEnough || surfaced || now >= diveRunGiveUp_) {
    diveRun_ = false;
    nextDiveRun_ = now + random_.Range(kDiveEveryMin, kDiveEveryMax);
  }
}

void Autopilot::Plan(platform::Engine& engine, double now) {
  nextPlan_ = now + random_.Range(kPlanMin, kPlanMax);
  UpdateDiveRun(now);
  const platform::Transform& body = game::Player::Instance->object().transform();
  const Vec3 position = body.Position();
  Vec3 facing = Flat(body.Forward());
  if (facing == Vec3(0.0f)) facing = heading_;
  const Goal goal = diveRun_ ? Goal::Dive : Goal::Paint;

  // The candidate headings are a fan around the circle, turned by a random share of one step
  // so that the bot does not favour the same few directions all match long.
  const float step = 2.0f * std::numbers::pi_v<float> / kCandidates;
  const float turn = random_.Range(0.0f, step);
  Vec3 best = heading_;
  float bestScore = -1e30f;
  for (int i = 0; i < kCandidates; ++i) {
    const float angle = turn + step * static_cast<float>(i);
    const Vec3 heading(std::sin(angle), 0.0f, std::cos(angle));
    const float score = Score(engine, position, facing, heading, goal) + random_.Range(0.0f, 0.08f);
    if (score > bestScore) {
      bestScore = score;
      best = heading;
    }
  }
  const float change = glm::degrees(std::acos(std::clamp(glm::dot(best, heading_), -1.0f, 1.0f)));
  heading_ = best;
  dragPixels_ = random_.Range(kDragMin, kDragMax);
  if (change > kAbruptTurn) liftFrames_ = 1;
}

float Autopilot::Score(platform::Engine& engine, Vec3 position, Vec3 facing, Vec3 heading,
                       Goal goal) const {
  const float turn = std::acos(std::clamp(glm::dot(heading, facing), -1.0f, 1.0f)) / std::numbers::pi_v<float>;
  // A dive run turns back on purpose; otherwise a person keeps roughly to their line.
  const float turnCost = goal == Goal::Dive ? 0.1f : 0.35f;
  return FloorScore(position, heading, goal) + WallScore(engine, position, heading) +
         RivalScore(position, heading) - turnCost * turn;
}

float Autopilot::FloorScore(Vec3 position, Vec3 heading, Goal goal) const {
  const platform::PaintableTexture* floor = game::GameManager::Instance->paintableTexture;
  const platform::RenderTexture* surface = floor ? floor->surface() : nullptr;
  const std::optional<platform::FloorArea> area = floor ? floor->Area() : std::nullopt;
  // Before the match paints anything, the whole floor is there for the taking.
  if (!surface || !area) return goal == Goal::Paint ? 1.0f : 0.0f;
  const platform::Color32 own = game::GameManager::selectedLevel->mainMapColor;
  const Vec3 side(heading.z, 0.0f, -heading.x);
  // On a dive run only the floor just ahead matters: the colour under the character's nose
  // decides the dive. Otherwise the bot looks a few strides ahead, the nearer the weightier.
  const float reach = goal == Goal::Dive ? 3.0f : kLookAhead;
  const float spacing = goal == Goal::Dive ? 0.5f : 1.0f;
  float wanted = 0.0f, total = 0.0f;
  for (float d = spacing; d <= reach + 1e-3f; d += spacing) {
    const float weight = 1.0f / (1.0f + 0.3f * d);
    for (float lateral : {-0.45f, 0.0f, 0.45f}) {
      const Vec3 at = position + heading * d + side * lateral;
      int x = 0, y = 0;
      if (!area->WorldToTexel(at, &x, &y)) continue;
      const platform::Color32 texel = surface->pixels()[static_cast<std::size_t>(y) * area->width + x];
      const bool ownPaint = IsOwnPaint(texel, own);
      total += weight;
      if (ownPaint == (goal == Goal::Dive)) wanted += weight;
    }
  }
  if (total <= 0.0f) return 0.0f;
  const float share = wanted / total;
  return goal == Goal::Dive ? 3.0f * share : share;
}

float Autopilot::FreeDistance(platform::Engine& engine, Vec3 position, Vec3 heading) const {
  float free = kLookAhead;
  // The edge of the square the bot keeps to; from outside it, heading back in is free.
  for (int axis : {0, 2}) {
    const float h = heading[axis], p = position[axis];
    float t = kLookAhead;
    if (h > 1e-4f) t = (kSafeHalfSize - p) / h;
    if (h < -1e-4f) t = (-kSafeHalfSize - p) / h;
    free = std::min(free, std::max(t, 0.0f));
  }
  platform::RayHit hit;
  const Vec3 eye = position + Vec3(0.0f, kRayHeight, 0.0f);
  if (engine.physics().Raycast(eye, heading, kLookAhead, 1u << kObstacleLayer, &hit))
    free = std::min(free, hit.distance);
  return free;
}

float Autopilot::WallScore(platform::Engine& engine, Vec3 position, Vec3 heading) const {
  const float free = FreeDistance(engine, position, heading);
  if (free < kBlockedRoom) return -100.0f + free;
  if (free < kTurnRoom) return -2.0f * (kTurnRoom - free);
  return 0.0f;
}

float Autopilot::RivalScore(Vec3 position, Vec3 heading) const {
  float score = 0.0f;
  for (const game::Enemy* rival : game::GameManager::Instance->enemies) {
    const platform::Transform& t = rival->object().transform();
    Vec3 toRival = t.Position() - position;
    toRival.y = 0.0f;
    const float distance = glm::length(toRival);
    if (distance > kThreatRange || distance < 1e-4f) continue;
    const Vec3 toward = toRival / distance;
    const Vec3 rivalFront = Flat(t.Forward());
    const bool facesPlayer = glm::dot(rivalFront, -toward) > kThreatFacing;
    if (facesPlayer) {
      // Step out of its path: across its front, on the side away from it.
      Vec3 across(rivalFront.z, 0.0f, -rivalFront.x);
      if (glm::dot(across, -toward) < 0.0f) across = -across;
      const float closeness = 1.0f - distance / kThreatRange;
      score += (2.0f * glm::dot(heading, across) - 3.0f * std::max(0.0f, glm::dot(heading, toward))) *
               (0.5f + closeness);
    } else if (distance < kCrowdRange) {
      score -= 1.0f * std::max(0.0f, glm::dot(heading, toward));
    }
  }
  return score;
}

}  // namespace hosts
