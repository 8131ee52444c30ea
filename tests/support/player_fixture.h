#pragma once
// A level-1 match on the real content where a test puts the player where it wants: held at the
// start screen until the test starts play, every rival parked far off with its brain and legs
// switched off (a test brings back the one it needs), and a probe that sees the player's body
// in each fixed step just after the player has moved it, before physics does.
#include <optional>
#include <string>

#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/paint/paint_decal.h"
#include "platform/paint/paintable_texture.h"
#include "platform/physics/body.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "player/player.h"
#include "rivals/enemy.h"
#include "screens/ui_manager.h"
#include "support/match_fixture.h"

namespace testing_support {

/// Records the player's body velocity and position in every fixed step, after the player's own
/// fixed step and before the physics step: two positions in a row are one physics step apart.
class VelocityProbe : public platform::Component {
 public:
  std::vector<platform::Vec3> seen;
  std::vector<platform::Vec3> positions;
  void OnFixedStep() override {
    seen.push_back(game::Player::Instance->rb->velocity());
    positions.push_back(game::Player::Instance->object().transform().Position());
  }
};

class PlayerTest : public MatchTest {
 protected:
  /// A level-1 match on the start screen with the rivals parked; nothing has run yet. With a
  /// pointer script, its first press starts play.
  void StartHeld(int fps = 60, std::optional<hosts::InputScript> input = std::nullopt) {
    StartMatch(std::move(input), 1, fps);
    ParkRivals();
  }
  /// The same from a content folder of the test's own.
  void StartHeldIn(const std::string& contentDir, int fps = 60) {
    hosts::HeadlessOptions o = MatchOptions(data_, 1, fps);
    o.contentDir = contentDir;
    StartMatch(std::move(o));
    ParkRivals();
  }

  /// Starts play as the first press would.
  void Play() { screens().SetPanel(game::GameState::Play); }

  game::Enemy& Rival(std::size_t i) { return *match().enemies.at(i); }

  /// Puts `object` at `at`, turned `yawDegrees` about world up (0 faces +z).
  static void Place(platform::Object& object, platform::Vec3 at, float yawDegrees) {
    object.transform().SetPosition(at);
    object.transform().SetRotation(platform::EulerDegrees(0.0f, yawDegrees, 0.0f));
  }
  /// Puts the player on the floor at (x, z), facing `yawDegrees`, at rest.
  void PlacePlayer(float x, float z, float yawDegrees) {
    Place(player().object(), {x, 0.0f, z}, yawDegrees);
    player().rb->SetVelocity(platform::Vec3(0.0f));
  }
  /// Brings `rival` back to the floor point (x, z), facing `yawDegrees`, still switched off.
  static void PlaceRival(game::Enemy& rival, float x, float z, float yawDegrees) {
    Place(rival.object(), {x, rival.agent->settings().baseOffset, z}, yawDegrees);
  }

  /// Every rival far off in a corner, deciding and walking nothing.
  void ParkRivals() {
    const platform::Vec2 corners[] = {{13.0f, 13.0f}, {-13.0f, 13.0f}, {13.0f, -13.0f}, {-13.0f, -13.0f}};
    std::size_t next = 0;
    for (game::Enemy* rival : match().enemies) {
      rival->SetEnabled(false);
      rival->agent->SetEnabled(false);
      const platform::Vec2 corner = corners[next++ % std::size(corners)];
      PlaceRival(*rival, corner.x, corner.y, 0.0f);
    }
  }

  /// A probe placed after every scene component, so it sees each fixed step's velocity as the
  /// player left it.
  VelocityProbe& AddVelocityProbe() {
    return host().engine().CreateObject("probe").AddComponent<VelocityProbe>();
  }

  /// The floor texel under world point `at`, painted `color` with its neighbours (a 5 × 5 patch).
  void PaintUnder(platform::Vec3 at, platform::Color32 color) {
    platform::PaintableTexture& floor = *match().paintableTexture;
    platform::RenderTexture& surface = *floor.surface();
    int x = 0, y = 0;
    ASSERT_TRUE(floor.WorldToTexel(at, &x, &y));
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        surface.pixels()[static_cast<std::size_t>((y + dy) * surface.width() + (x + dx))] = color;
    surface.MarkRowsChanged(y - 2, y + 3);
  }

  /// The colour that counts as the player's own paint on this level.
  static platform::Color32 OwnColor() { return game::GameManager::selectedLevel->playerfrontColor; }
  platform::Object& BrushHolder() { return *player().brushRenderer->object().parent(); }
};

}  // namespace testing_support
