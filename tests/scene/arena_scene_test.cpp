// The arena as built from the content: it stands a minute untouched, and its pieces are wired
// the way the match expects them.
#include "platform/core/trace.h"
#include "platform/nav/nav_world.h"
#include "platform/paint/paintable_texture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "rivals/enemy.h"
#include "scene/content.h"
#include "scene/layers.h"
#include "support/match_fixture.h"

namespace {

using testing_support::MatchTest;

class ArenaSceneTest : public MatchTest {};

TEST_F(ArenaSceneTest, AnUntouchedArenaStandsAMinuteOnTheStartScreen) {
  StartMatch(std::nullopt);
  std::vector<platform::Vec3> spawned;
  for (const game::Enemy* rival : match().enemies) spawned.push_back(rival->object().transform().Position());
  Seconds(60);
  EXPECT_EQ(screens().gameState(), game::GameState::Start);
  EXPECT_EQ(screens().time, host().content().match.levelTime) << "the countdown waits for the press";
  EXPECT_EQ(screens().timeText->text(), std::to_string(static_cast<int>(host().content().match.levelTime)));
  EXPECT_TRUE(Events("standings").empty()) << "nothing is measured before play";
  EXPECT_FALSE(match().paintableTexture->enabled());
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    const platform::Vec3 now = match().enemies[i]->object().transform().Position();
    EXPECT_LT(glm::distance(now, spawned[i]), 0.05f) << "rival " << i << " waits for the match";
  }
}

TEST_F(ArenaSceneTest, TheArenaIsBuiltForTheMatch) {
  StartMatch(std::nullopt);
  platform::Engine& e = host().engine();
  EXPECT_TRUE(e.nav().built());
  // The ground a walk point needs is right below a rival's height, and the floor paints.
  const game::Enemy& rival = *match().enemies[0];
  EXPECT_TRUE(e.physics().Raycast(rival.object().transform().Position(), platform::Vec3(0, -1, 0), 2.0f,
                                  rival.whatIsGround));
  EXPECT_FALSE(e.physics().Raycast(platform::Vec3(20, 0.8f, 0), platform::Vec3(0, -1, 0), 2.0f,
                                   rival.whatIsGround))
      << "off the floor there is no ground";
  EXPECT_EQ(rival.object().layer(), scene::layers::kRival);
  EXPECT_EQ(player().object().layer(), scene::layers::kPlayer);
  EXPECT_EQ(player().brushRenderer->object().parent()->name(), "brushHolder");
  EXPECT_EQ(match().paintableTexture->width(), 1024);
  // The camera shows only part of the arena: a rival by the east wall is out of sight.
  EXPECT_TRUE(player().renderer->IsVisible());
  const game::Enemy& east = *match().enemies[1];
  ASSERT_GT(east.object().transform().Position().x, 10.0f);
  EXPECT_FALSE(east.brushRenderer->IsVisible());
}

}  // namespace
