/*
 * Hands an agent's requests and life-cycle events to the engine's navigation world, which keeps
 * the crowd state that the getters here read.
 */
#include "platform/nav/nav_agent.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/nav/nav_world.h"

namespace platform {

void NavAgent::SetDestination(Vec3 target) {
  hasDestination_ = true;
  requested_ = target;
  // The call passes only the agent, so the target must be stored first.
  engine().nav().RequestDestination(*this);
}

bool NavAgent::hasPath() const {
  // FinalApproach still counts as having a path; only Arrived ends it.
  return isOnNavMesh() && hasDestination_ && stage_ != Stage::Arrived;
}

float NavAgent::remainingDistance() const { return hasDestination_ ? remaining_ : 0.0f; }

NavAgentSettings NavAgent::Clamped(NavAgentSettings s) {
  // With the bound as first argument, std::max turns NaN into 0 too.
  s.speed = std::max(0.0f, s.speed);
  s.acceleration = std::max(0.0f, s.acceleration);
  s.angularSpeed = std::max(0.0f, s.angularSpeed);
  s.stoppingDistance = std::max(0.0f, s.stoppingDistance);
  s.radius = std::max(0.0f, s.radius);
  // The crowd needs some height to tell agents on different floors apart.
  s.height = std::max(0.01f, s.height);
  return s;
}

void NavAgent::SetSettings(const NavAgentSettings& settings) {
  settings_ = Clamped(settings);
  engine().nav().ApplySettings(*this);
}

void NavAgent::OnAttached() { engine().nav().Register(*this); }

void NavAgent::OnDetached() { engine().nav().Unregister(*this); }

void NavAgent::OnEnabledChanged() { engine().nav().Refresh(*this); }

}  // namespace platform
