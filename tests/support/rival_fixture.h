#pragma once
// A match on the real content held at the start screen, where a test places the player and the
// rivals where it wants them before play begins: the player stands still where it is put (it
// runs at speed 0 and lays no paint, so it cannot dive by accident), rivals not under test are
// parked far away with their brains and legs switched off.
#include <string>

#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/scheduler.h"
#include "platform/core/trace.h"
#include "platform/nav/nav_agent.h"
#include "platform/paint/paint_decal.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"
#include "support/match_fixture.h"

namespace testing_support {

class RivalTest : public MatchTest {
 protected:
  /// A level-1 match on the start screen, nothing placed yet.
  void StartHeld(std::uint64_t seed = 1) { StartMatch(std::nullopt, seed); }

  game::Enemy& Rival(std::size_t i) { return *match().enemies.at(i); }

  /// Puts `object` at `at`, turned `yawDegrees` about world up (0 faces +z).
  static void Place(platform::Object& object, platform::Vec3 at, float yawDegrees) {
    object.transform().SetPosition(at);
    object.transform().SetRotation(platform::EulerDegrees(0.0f, yawDegrees, 0.0f));
  }

  /// Puts `rival` over the floor point (x, z), standing as its agent holds it above the mesh.
  static void PlaceRival(game::Enemy& rival, float x, float z, float yawDegrees) {
    Place(rival.object(), {x, rival.agent->settings().baseOffset, z}, yawDegrees);
  }

  /// The player stands at `at` facing `yawDegrees` and stays there.
  void HoldPlayer(platform::Vec3 at, float yawDegrees) {
    player().speed = 0.0f;
    player().frontPaint->object().SetActive(false);
    Place(player().object(), at, yawDegrees);
  }

  /// Every rival but `keep` is parked in a far corner, deciding and walking nothing.
  void ParkOthers(const game::Enemy& keep) {
    const platform::Vec2 corners[] = {{13.0f, 13.0f}, {-13.0f, 13.0f}, {13.0f, 4.0f},
                                      {-13.0f, 4.0f}, {4.0f, 13.0f},   {-4.0f, 13.0f}};
    std::size_t next = 0;
    for (game::Enemy* rival : match().enemies) {
      if (rival == &keep) continue;
      rival->SetEnabled(false);
      rival->agent->SetEnabled(false);
      const platform::Vec2 corner = corners[next++ % std::size(corners)];
      PlaceRival(*rival, corner.x, corner.y, 0.0f);
    }
  }

  /// Starts play as the first press would.
  void Play() { screens().SetPanel(game::GameState::Play); }

  int Pending(const platform::Component& target, const char* method) {
    return host().engine().scheduler().PendingCalls(target, method);
  }

  /// Frame numbers of the rival's attack-phase changes to `phase`, in order.
  std::vector<long> PhaseFrames(const game::Enemy& rival, const std::string& phase) const {
    std::vector<long> frames;
    for (const auto& e : Events("attack"))
      if (e["name"] == rival.displayName && e["phase"] == phase) frames.push_back(e["frame"]);
    return frames;
  }
};

}  // namespace testing_support
