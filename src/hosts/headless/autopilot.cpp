#include "hosts/headless/autopilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "match/match_view.h"
#include "platform/core/engine.h"
#include "platform/core/portable_math.h"
#include "platform/paint/floor_area.h"
#include "platform/paint/paintable_texture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_texture.h"
#include "scene/layers.h"

namespace hosts {

using platform::Vec2;
using platform::Vec3;

namespace {
// A person looks at the start screen for a moment before tapping it.
constexpr float kTapPauseMin = 0.4f, kTapPauseMax = 1.3f;
constexpr int kTapFramesMin = 2, kTapFramesMax = 6;
// After the tap, the finger is off the screen this long before the drag begins [seconds].
constexpr float kReactMin = 0.1f, kReactMax = 0.3f;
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
// How far ahead the bot judges open floor [world units].
constexpr float kLookAhead = 7.0f;
// The bot foresees the next 1.6 s of the run, in steps of 0.05 s; at 9 to 12 units a second
// that is room enough to swing away from a wall.
constexpr float kPathStep = 0.05f;
constexpr int kPathPoints = 32;
// A dive run cares about the next second only.
constexpr std::size_t kDiveLookPoints = 20;
// The colour reader sits this far ahead of the character [world units].
constexpr float kNose = 0.95f;
// The character reaches this far around its centre, with a little to spare [world units];
// checked at mid-height so the floor is not in the way.
constexpr float kBodyRoom = 0.6f;
// Less than the character's own radius: a run that comes this close is going into the wall.
constexpr float kPressedRoom = 0.3f;
constexpr float kProbeHeight = 0.8f;

// A rival this close whose front points at the player is a threat [world units].
constexpr float kThreatRange = 5.0f;
constexpr float kThreatFacing = 0.5f;
// Rivals this close are watched. Centres this close touch, front to body; and a chasing
// rival closes in at about this share of its speed, since it walks where the player was
// [world units].
constexpr float kWatchRange = 7.0f;
constexpr float kContactRange = 2.0f;
constexpr float kRivalPursuit = 1.0f;

// Dive runs: every 6 to 10 s of play, for a dive of 1 to 2 s, given up after 4 s of trying.
constexpr float kDiveEveryMin = 6.0f, kDiveEveryMax = 10.0f;
constexpr float kDiveHoldMin = 1.0f, kDiveHoldMax = 2.0f;
constexpr float kDiveTryFor = 4.0f;

Vec3 Flat(Vec3 v) { return platform::NormalizedOrZero(Vec3(v.x, 0.0f, v.z)); }

// 1 for the first stride of the foreseen run, falling to 0 at its end.
float Soon(std::size_t point) {
  return 1.0f - static_cast<float>(point - 1) / static_cast<float>(kPathPoints);
}

bool IsOwnPaint(platform::Color32 texel, platform::Color32 own) {
  // Painters' colours are told apart on red and blue, as the standings do.
  return texel.r == own.r && texel.b == own.b;
}
}  // namespace

Autopilot::Autopilot(std::uint64_t seed) : random_(seed) {}

Autopilot::PointerState Autopilot::Next(platform::Engine& engine, int screenWidth,
                                        int screenHeight) {
  centre_ = Vec2(static_cast<float>(screenWidth) * 0.5f, static_cast<float>(screenHeight) * 0.5f);
  if (engine.sceneLoads() != scene_) BeginScene(engine);
  // The whole view is read only when the bot plans its run.
  const game::MatchView match = game::MatchView::Glance();
  if (!match.live) return {false, centre_};
  const double now = engine.time().now;
  switch (match.state) {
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
  const float dx = random_.Range(-kTapScatter, kTapScatter);
  const float dy = random_.Range(-kTapScatter, kTapScatter);
  tapPosition_ = centre_ + Vec2(dx, dy);
  held_ = false;
  liftFrames_ = 0;
  finger_ = centre_;
  heading_ = Vec3(0.0f, 0.0f, 1.0f);
  nextPlan_ = 0.0;
  dragFrom_ = -1.0;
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
  // The finger comes off the screen after the tap; a moment later the drag begins.
  if (dragFrom_ < 0.0) dragFrom_ = now + random_.Range(kReactMin, kReactMax);
  if (now < dragFrom_) return {false, finger_};
  if (nextDiveRun_ < 0.0) nextDiveRun_ = now + random_.Range(kDiveEveryMin, kDiveEveryMax);
  if (held_ && now >= nextPlan_) Plan(engine, game::MatchView::Now(), now);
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

void Autopilot::UpdateDiveRun(const game::MatchView& match, double now) {
  const bool diving = match.player.diving;
  if (!diveRun_) {
    if (now < nextDiveRun_) return;
    diveRun_ = true;
    diveRunGiveUp_ = now + kDiveTryFor;
    diveHold_ = random_.Range(kDiveHoldMin, kDiveHoldMax);
    diveBegan_ = -1.0;
    return;
  }
  if (diving && diveBegan_ < 0.0) diveBegan_ = now;
  const bool heldLongEnough = diveBegan_ >= 0.0 && now - diveBegan_ >= diveHold_;
  const bool surfaced = diveBegan_ >= 0.0 && !diving;
  if (heldLongEnough || surfaced || now >= diveRunGiveUp_) {
    diveRun_ = false;
    nextDiveRun_ = now + random_.Range(kDiveEveryMin, kDiveEveryMax);
  }
}

void Autopilot::Plan(platform::Engine& engine, const game::MatchView& match, double now) {
  // The bot only looks: nothing moves while it tries its ways ahead.
  const platform::PhysicsWorld::StillQueries still(engine.physics());
  nextPlan_ = now + random_.Range(kPlanMin, kPlanMax);
  UpdateDiveRun(match, now);
  Vec3 facing = Flat(match.player.forward);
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
    const Vec3 heading(platform::Sin(angle), 0.0f, platform::Cos(angle));
    const float score = Score(engine, match, facing, heading, goal) + random_.Range(0.0f, 0.08f);
    if (score > bestScore) {
      bestScore = score;
      best = heading;
    }
  }
  const float change = glm::degrees(platform::Acos(std::clamp(glm::dot(best, heading_), -1.0f, 1.0f)));
  heading_ = best;
  dragPixels_ = random_.Range(kDragMin, kDragMax);
  if (change > kAbruptTurn) liftFrames_ = 1;
}

std::vector<Vec3> Autopilot::PredictPath(const game::MatchView& match, Vec3 facing,
                                         Vec3 heading) const {
  // The character turns toward the drag by a share of the remaining turn each frame, so it
  // swings wide; the bot judges a heading by where the character will really run.
  const float keep = platform::Exp(-match.playerTurnRate * kPathStep);
  Vec3 position = match.player.position;
  float angle = platform::Atan2(facing.x, facing.z);
  const float target = platform::Atan2(heading.x, heading.z);
  std::vector<Vec3> path;
  path.reserve(kPathPoints + 1);
  path.push_back(position);
  for (int i = 0; i < kPathPoints; ++i) {
    float left = target - angle;
    while (left > std::numbers::pi_v<float>) left -= 2.0f * std::numbers::pi_v<float>;
    while (left < -std::numbers::pi_v<float>) left += 2.0f * std::numbers::pi_v<float>;
    angle += left * (1.0f - keep);
    position += Vec3(platform::Sin(angle), 0.0f, platform::Cos(angle)) * match.player.speed * kPathStep;
    path.push_back(position);
  }
  return path;
}

float Autopilot::Score(platform::Engine& engine, const game::MatchView& match, Vec3 facing,
                       Vec3 heading, Goal goal) const {
  const std::vector<Vec3> path = PredictPath(match, facing, heading);
  const float turn =
      platform::Acos(std::clamp(glm::dot(heading, facing), -1.0f, 1.0f)) / std::numbers::pi_v<float>;
  // A dive run turns back on purpose; otherwise a person keeps roughly to their line.
  const float turnCost = goal == Goal::Dive ? 0.1f : 0.35f;
  return FloorScore(match, path, goal) + WallScore(engine, path) + RivalScore(match, path, heading) -
         turnCost * turn;
}

float Autopilot::FloorScore(const game::MatchView& match, const std::vector<Vec3>& path,
                            Goal goal) const {
  const platform::PaintableTexture* floor = match.floor;
  const platform::RenderTexture* surface = floor ? floor->surface() : nullptr;
  const std::optional<platform::FloorArea> area = floor ? floor->Area() : std::nullopt;
  // Before the match paints anything, the whole floor is there for the taking.
  if (!surface || !area) return goal == Goal::Paint ? 1.0f : 0.0f;
  const platform::Color32 own = match.playerMapColor;
  // On a dive run the floor under the character's nose over the next second decides the dive;
  // otherwise the bot looks along the whole run ahead, the nearer the weightier.
  const std::size_t last =
      goal == Goal::Dive ? std::min<std::size_t>(path.size() - 1, kDiveLookPoints) : path.size() - 1;
  float wanted = 0.0f, total = 0.0f;
  for (std::size_t i = 1; i <= last; ++i) {
    const Vec3 along = Flat(path[i] - path[i - 1]);
    const Vec3 side(along.z, 0.0f, -along.x);
    const Vec3 nose = path[i] + along * kNose;
    const float weight = 1.0f / (1.0f + 0.3f * static_cast<float>(i));
    for (float lateral : {-0.45f, 0.0f, 0.45f}) {
      int x = 0, y = 0;
      if (!area->WorldToTexel(nose + side * lateral, &x, &y)) continue;
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(area->width) +
                                static_cast<std::size_t>(x);
      const platform::Color32 texel = surface->pixels()[index];
      total += weight;
      if (IsOwnPaint(texel, own) == (goal == Goal::Dive)) wanted += weight;
    }
  }
  if (total <= 0.0f) return 0.0f;
  const float share = wanted / total;
  return goal == Goal::Dive ? 3.0f * share : share;
}

float Autopilot::WallScore(platform::Engine& engine, const std::vector<Vec3>& path) const {
  // The first moment the run would leave the square the bot keeps to, or brush a wall, a crate,
  // a drum or a drum's push-back zone; the sooner, the worse.
  const std::uint32_t obstacles = (1u << scene::layers::kWall) | (1u << scene::layers::kPushBack);
  // Pressed against something already, every way starts there: then only a run that goes
  // deeper into it counts as blocked, and only going further out past the margin does.
  const Vec3 start = path.front();
  const auto touches = [&](Vec3 at, float room) {
    return engine.physics().CheckSphere(at + Vec3(0.0f, kProbeHeight, 0.0f), room, obstacles);
  };
  const float room = touches(start, kBodyRoom) ? kPressedRoom : kBodyRoom;
  const float limitX = std::max(kSafeHalfSize, std::abs(start.x));
  const float limitZ = std::max(kSafeHalfSize, std::abs(start.z));
  float score = 0.0f;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Vec3 from = path[i - 1], at = path[i];
    if (touches(at, room)) {
      score = -6.0f - 12.0f * Soon(i);
      break;
    }
    const bool outward = (std::abs(at.x) > limitX && std::abs(at.x) > std::abs(from.x)) ||
                         (std::abs(at.z) > limitZ && std::abs(at.z) > std::abs(from.z));
    if (outward) {
      score = -4.0f - 10.0f * Soon(i);
      break;
    }
  }
  // With every way out blocked soon (pressed against a crate), the most open way wins.
  const Vec3 heading = Flat(path.back() - path.front());
  return score + 0.6f * OpenDistance(engine, path.front(), heading) / kLookAhead;
}

float Autopilot::OpenDistance(platform::Engine& engine, Vec3 position, Vec3 heading) const {
  float open = kLookAhead;
  for (int axis : {0, 2}) {
    const float h = heading[axis], p = position[axis];
    if (h > 1e-4f) open = std::min(open, std::max(0.0f, (kSafeHalfSize - p) / h));
    if (h < -1e-4f) open = std::min(open, std::max(0.0f, (-kSafeHalfSize - p) / h));
  }
  platform::RayHit hit;
  const std::uint32_t obstacles = (1u << scene::layers::kWall) | (1u << scene::layers::kPushBack);
  const Vec3 eye = position + Vec3(0.0f, kProbeHeight, 0.0f);
  if (engine.physics().Raycast(eye, heading, kLookAhead, obstacles, &hit))
    open = std::min(open, hit.distance);
  return open;
}

float Autopilot::RivalScore(const game::MatchView& match, const std::vector<Vec3>& path,
                            Vec3 heading) const {
  float score = 0.0f;
  const Vec3 position = path.front();
  for (const game::PainterView& rival : match.rivals) {
    if (rival.knockedOut) continue;
    const Vec3 rivalAt = rival.position;
    Vec3 toRival = rivalAt - position;
    toRival.y = 0.0f;
    const float distance = glm::length(toRival);
    if (distance > kWatchRange) continue;
    // A rival near enough to see the player comes straight at it: the run ahead should stay
    // out of the reach it could cover by then.
    const float reachRate = rival.speed * kRivalPursuit;
    for (std::size_t i = 1; i < path.size(); ++i) {
      Vec3 gap = path[i] - rivalAt;
      gap.y = 0.0f;
      if (glm::length(gap) < kContactRange + reachRate * static_cast<float>(i) * kPathStep) {
        score -= 3.0f + 8.0f * Soon(i);
        break;
      }
    }
    if (distance > kThreatRange || distance < 1e-4f) continue;
    const Vec3 toward = toRival / distance;
    const Vec3 rivalFront = Flat(rival.forward);
    if (glm::dot(rivalFront, -toward) <= kThreatFacing) continue;
    // It faces the player: step out of its path, across its front, on the side away from it.
    Vec3 across(rivalFront.z, 0.0f, -rivalFront.x);
    if (glm::dot(across, -toward) < 0.0f) across = -across;
    const float closeness = 1.0f - distance / kThreatRange;
    score += (2.0f * glm::dot(heading, across) - 3.0f * std::max(0.0f, glm::dot(heading, toward))) *
             (0.5f + closeness);
  }
  return score;
}

}  // namespace hosts
