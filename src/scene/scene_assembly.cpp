/*
 * Builds the playable scene from loaded content, in four steps: screens with the match controller,
 * arena, player with camera and pixel counter, then navigation. A step returns true once it is
 * finished and is called again until then; the first three finish in one call. They hand objects
 * on through a shared Built record, so their order is fixed: the arena and player steps write into
 * the match controller, and navigation needs the boxes the arena step collected. The steps hold
 * the content by reference, and the match keeps pointers to its levels, so the content must
 * outlive both.
 */
#include "scene/scene_assembly.h"

#include <cmath>
#include <memory>
#include <string>

#include "arena/camera_follow.h"
#include "arena/fix_mobile_depth.h"
#include "arena/ground.h"
#include "match/game_manager.h"
#include "match/object_names.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_world.h"
#include "platform/paint/paintable_texture.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "player/player.h"
#include "scene/content.h"
#include "scene/content_error.h"
#include "scene/layers.h"
#include "scene/ui_layout.h"
#include "screens/ui_manager.h"
#include "territory/pixel_counter.h"

namespace scene {

using platform::Color32;
using platform::Engine;
using platform::Object;
using platform::Renderer;
using platform::ToFloat;
using platform::Vec3;

namespace {

// What later steps need from the arena. The pointers are borrowed from objects created in the
// engine and stay null until BuildFloor and BuildFog set them; the two lists gather the boxes for
// the navigation bake.
struct Arena {
  Object* floor = nullptr;
  Renderer* floorRenderer = nullptr;
  platform::PaintableTexture* paint = nullptr;
  Renderer* fog = nullptr;
  std::vector<platform::NavBox> walkable, obstacles;
};

// The collider and the renderer get the same size, so what is seen is what blocks. The center is
// the middle of the box, not its foot.
Object& SolidBox(Engine& e, const std::string& name, Vec3 center, Vec3 size, float yaw, int layer,
                 Color32 color) {
  Object& o = e.CreateObject(name);
  o.SetLayer(layer);
  o.transform().localPosition = center;
  o.transform().localRotation = platform::EulerDegrees(0, yaw, 0);
  o.AddComponent<platform::BoxCollider>(size);
  Renderer& r = o.AddComponent<Renderer>();
  r.size = size;
  r.material().color = ToFloat(color);
  return o;
}

// NavBox takes half extents, so a floor 30 wide is passed as 15. The rotation is built just as in
// SolidBox; if the two differed, the mesh would have its holes beside the visible obstacles.
platform::NavBox NavBoxOf(Vec3 center, Vec3 size, float yaw) {
  return {center, size * 0.5f, platform::EulerDegrees(0, yaw, 0)};
}

void BuildFloor(Engine& e, const ArenaContent& a, Arena& arena) {
  const Vec3 size{a.floorSize.x, 1.0f, a.floorSize.y};
  // Half of the 1.0 thickness lies below the center, which puts the floor's top at y = 0, the
  // height the walls and drums stand on.
  const Vec3 center{0.0f, -0.5f, 0.0f};
  Object& floor = SolidBox(e, game::names::kFloor, center, size, 0.0f, layers::kGround, a.floorColor);
  arena.floor = &floor;
  arena.floorRenderer = floor.GetComponent<Renderer>();
  floor.AddComponent<game::Ground>().splashLife = a.splashLife;
  auto& paint = floor.AddComponent<platform::PaintableTexture>();
  // The paint layer starts from the same colour the floor box is drawn in.
  paint.floorColor = a.floorColor;
  paint.SetSize(a.paintWidth, a.paintHeight);
  paint.SetEnabled(false);  // painting starts with the match
  arena.paint = &paint;
  arena.walkable.push_back(NavBoxOf(center, size, 0.0f));
}

void BuildWalls(Engine& e, const ArenaContent& a, Arena& arena) {
  const float hx = a.floorSize.x / 2, hz = a.floorSize.y / 2, t = a.wallThickness, h = a.wallHeight;
  struct Wall {
    const char* name;
    Vec3 center, size;
  };
  // The inner faces lie on the floor's edge. The north and south walls are longer by two
  // thicknesses and so fill the corners: with a floor of 30 and a thickness of 1, they are
  // centered at z = 15.5 and -15.5 and run from x = -16 to 16, while the east and west walls are
  // 30 long and fit between them.
  const Wall walls[] = {
      {"wall-north", {0, h / 2, hz + t / 2}, {a.floorSize.x + 2 * t, h, t}},
      {"wall-south", {0, h / 2, -hz - t / 2}, {a.floorSize.x + 2 * t, h, t}},
      {"wall-east", {hx + t / 2, h / 2, 0}, {t, h, a.floorSize.y}},
      {"wall-west", {-hx - t / 2, h / 2, 0}, {t, h, a.floorSize.y}},
  };
  for (const Wall& w : walls) {
    SolidBox(e, w.name, w.center, w.size, 0.0f, layers::kWall, a.wallColor);
    // A wall or obstacle must be entered here as well as built, because the bake sees only these
    // lists and not the colliders.
    arena.obstacles.push_back(NavBoxOf(w.center, w.size, 0.0f));
  }
  for (const BoxSpec& box : a.obstacles) {
    SolidBox(e, box.name, box.center, box.size, box.yaw, layers::kWall, a.obstacleColor);
    arena.obstacles.push_back(NavBoxOf(box.center, box.size, box.yaw));
  }
}

// A drum: a heavy loose body that the player bounces off. Its push-back zone is a trigger a
// little larger than the drum, on a child, so the drum's own body is the zone's parent's.
void BuildBumpers(Engine& e, const ArenaContent& a) {
  const Vec3 size{a.bumperRadius * 2, a.bumperHeight, a.bumperRadius * 2};
  for (const BumperSpec& b : a.bumpers) {
    // The position in the content is the drum's foot, so it is raised by half the height. Drums
    // can move and are not added to the navigation obstacles: the mesh is baked as if they were
    // not there.
    Object& drum = SolidBox(e, b.name, b.position + Vec3(0, a.bumperHeight / 2, 0), size, b.yaw,
                            layers::kWall, a.bumperColor);
    platform::Body::Settings s;
    s.mass = a.bumperMass;
    s.linearDamping = a.bumperDamping;
    // Keeps hits from turning the drum, so its yaw stays the facing given in the content, along
    // which it recoils.
    s.freezeRotation = true;
    drum.AddComponent<platform::Body>(s);
    Object& zone = e.CreateObject(b.name + "-zone", &drum);
    zone.SetLayer(layers::kPushBack);
    // The margin counts on both sides: a radius of 0.8 and a margin of 0.25 give a zone 1.6 + 0.5
    // = 2.1 wide, reaching 0.25 past the drum all round. The height is left as it is.
    const float m = a.bumperTriggerMargin * 2;
    zone.AddComponent<platform::BoxCollider>(size + Vec3(m, 0, m)).SetTrigger(true);
  }
}

// A flat plane with no collider, so bodies pass through it. Its renderer is kept for the match
// controller, which gets it in the arena step.
void BuildFog(Engine& e, const ArenaContent& a, Arena& arena) {
  Object& fog = e.CreateObject("fog");
  fog.transform().localPosition = Vec3(0, a.fogHeight, 0);
  Renderer& r = fog.AddComponent<Renderer>();
  r.shape = Renderer::Shape::Plane;
  r.size = Vec3(a.fogSize.x, 0.0f, a.fogSize.y);
  r.material().color = ToFloat(a.fogColor);
  arena.fog = &r;
}

// The counterpart of SolidBox for things that are only looked at: it adds no collider and sets no
// layer, and its callers enter nothing in the navigation lists.
Renderer& Look(Engine& e, const std::string& name, Renderer::Shape shape, Vec3 at, Vec3 size,
               float yaw, Color32 color) {
  Object& o = e.CreateObject(name);
  o.transform().localPosition = at;
  o.transform().localRotation = platform::EulerDegrees(0, yaw, 0);
  Renderer& r = o.AddComponent<Renderer>();
  r.shape = shape;
  r.size = size;
  r.material().color = ToFloat(color);
  return r;
}

// The ground around the arena, and trees and rocks on it: four strips that meet under the
// walls, just below the floor's top, and things scattered over them at spots that follow from
// their number alone (the golden angle spreads them evenly without a pattern showing).
void BuildSurround(Engine& e, const ArenaContent& a) {
  const SurroundContent& s = a.surround;
  // A width of zero leaves out the trees and rocks too, whatever their counts, as they would have
  // no ground to stand on.
  if (s.width <= 0.0f) return;
  // Measured to the outer faces of the walls: 15 + 1 = 16 for a floor of 30 and walls 1 thick.
  const float hx = a.floorSize.x / 2 + a.wallThickness, hz = a.floorSize.y / 2 + a.wallThickness;
  const float w = s.width, depth = 1.0f, top = -0.02f;
  const float y = top - depth / 2;
  // The north and south strips take the corners and the other two fill the gap between them, so no
  // two strips overlap. With hx = hz = 16 and a width of 24, the long ones measure 80 and the
  // short ones 32.
  Look(e, "surround-north", Renderer::Shape::Box, {0, y, hz + w / 2}, {2 * (hx + w), depth, w}, 0, s.groundColor);
  Look(e, "surround-south", Renderer::Shape::Box, {0, y, -hz - w / 2}, {2 * (hx + w), depth, w}, 0, s.groundColor);
  Look(e, "surround-east", Renderer::Shape::Box, {hx + w / 2, y, 0}, {w, depth, 2 * hz}, 0, s.groundColor);
  Look(e, "surround-west", Renderer::Shape::Box, {-hx - w / 2, y, 0}, {w, depth, 2 * hz}, 0, s.groundColor);
  const float golden = 137.50776f;
  auto spot = [&](int i, float salt, float* yaw) {
    // Walk round the arena's rim; each spot stands off the wall by a share of the width.
    const float along = std::fmod(static_cast<float>(i) * golden + salt, 360.0f) / 360.0f;
    // For a width of 24 this runs from 1.5 up to 22.5, which keeps the spots clear of both the
    // wall and the outer edge.
    const float off = 1.5f + std::fmod(static_cast<float>(i) * 0.618034f + salt * 0.01f, 1.0f) * (w - 3.0f);
    const float perimeter = 4 * (hx + hz);
    // The walk goes east along the north side, south along the east, west along the south and
    // north along the west, taking off each side's length as it passes. With hx = hz = 16 the
    // perimeter is 128; spot 1 with salt 0 gets d = 48.9, which leaves 16.9 on the east side, so z
    // = -0.9 and x = 16 + 14.5 = 30.5. The corner squares stay empty.
    float d = along * perimeter;
    *yaw = static_cast<float>(i) * golden;
    if (d < 2 * hx) return Vec3(-hx + d, 0, hz + off);
    d -= 2 * hx;
    if (d < 2 * hz) return Vec3(hx + off, 0, hz - d);
    d -= 2 * hz;
    if (d < 2 * hx) return Vec3(hx - d, 0, -hz - off);
    d -= 2 * hx;
    return Vec3(-hx - off, 0, -hz + d);
  };
  for (int i = 0; i < s.trees; ++i) {
    float yaw = 0;
    const Vec3 at = spot(i, 0.0f, &yaw);
    // Sizes run from 1.4 up to 2.3 and depend on the index alone, so a rebuilt scene looks the
    // same.
    const float size = 1.4f + 0.9f * std::fmod(static_cast<float>(i) * 0.414214f, 1.0f);
    const std::string name = "tree-" + std::to_string(i);
    // The trunk's center is at half its height, so it stands at y = 0. The crown starts at 0.4 of
    // the size and hides the trunk's top: at size 1.4 the trunk is 1.12 tall and the crown begins
    // at 0.56.
    Look(e, name + "-trunk", Renderer::Shape::Capsule, at + Vec3(0, size * 0.4f, 0), {0.35f, size * 0.8f, 0.35f},
         yaw, s.trunkColor);
    Look(e, name, Renderer::Shape::Sphere, at + Vec3(0, size * 1.05f, 0), Vec3(size * 1.3f), yaw, s.treeColor);
  }
  for (int i = 0; i < s.rocks; ++i) {
    float yaw = 0;
    // The other salt moves the rocks along the rim and changes their distance from the wall, so
    // that rock i does not land on tree i.
    const Vec3 at = spot(i, 97.0f, &yaw);
    const float size = 0.6f + 0.8f * std::fmod(static_cast<float>(i) * 0.732051f, 1.0f);
    // The center is lower than half the height, so the rock is sunk a little: at size 0.6 its
    // bottom is at -0.06, below the ground's top at -0.02.
    Look(e, "rock-" + std::to_string(i), Renderer::Shape::Box, at + Vec3(0, size * 0.3f, 0),
         {size * 1.3f, size * 0.8f, size}, yaw, s.rockColor);
  }
}

// Only turns collisions off. Pairs the content does not list keep the setting the physics world
// already has.
void ApplyLayerMatrix(Engine& e, const Content& c) {
  for (const auto& [a, b] : c.layersApart) e.physics().SetLayersCollide(a, b, false);
}

// The mesh is baked in stages, one a call: the floor's voxels, its fields, its regions, its
// outlines, its polygons.
void BeginNavigation(Engine& e, const Content& c, const Arena& arena) {
  const ArenaContent& a = c.arena;
  platform::NavBuildSettings s;
  s.cellSize = a.navCellSize;
  s.cellHeight = a.navCellHeight;
  s.agentRadius = a.navAgentRadius;
  s.agentHeight = a.navAgentHeight;
  s.agentMaxClimb = a.navAgentMaxClimb;
  // The box lists must be complete by now, so this has to follow BuildFloor and BuildWalls.
  e.nav().BeginBuild(arena.walkable, arena.obstacles, s);
}

// Rivals walk only on the mesh: a scene that cannot have one is broken content, reported before
// any component runs.
bool AdvanceNavigation(Engine& e, const Content& c) {
  const platform::NavWorld::BuildProgress p = e.nav().AdvanceBuild();
  if (p == platform::NavWorld::BuildProgress::Failed)
    throw ContentError(c.sceneFile, "$.arena.navigation",
                       "no navigation mesh can be baked with these settings: no walkable floor is left");
  // False means that stages remain and the caller must come back.
  return p == platform::NavWorld::BuildProgress::Built;
}

Object& BuildCamera(Engine& e, const ArenaContent& a, Object& camPoint) {
  Object& cameraObject = e.CreateObject(game::names::kCamera);
  auto& camera = cameraObject.AddComponent<platform::Camera>();
  camera.fieldOfView = a.cameraFieldOfView;
  // The aspect comes from the content and not from the window, so what the game counts as on
  // screen does not change with the window's shape.
  camera.aspect = a.cameraAspect;
  cameraObject.AddComponent<game::FixMobileDepth>();
  auto& follow = cameraObject.AddComponent<game::CameraFollow>();
  // The camera follows the camera point, not the player object; the player is given the same point
  // when it is wired up.
  follow.target = &camPoint;
  follow.offset = a.cameraOffset;
  follow.followRate = a.cameraFollowRate;
  follow.lookAhead = a.cameraLookAhead;
  return cameraObject;
}

}  // namespace

std::vector<platform::SceneStep> GameSceneSteps(const Content& c) {
  // What the later steps wire to what the earlier ones built.
  struct Built {
    game::GameManager* match = nullptr;
    Arena arena;
  };
  // Each step's closure holds a share of this record, so it lives as long as the list of steps or
  // a copy of one, even after this function has returned.
  auto built = std::make_shared<Built>();
  return {
      {"screens",
       [&c, built](Engine& e) {
         ApplyLayerMatrix(e, c);
         // The screens' creation step must run before the match controller's.
         UiLayout ui = BuildUi(e, c);
         Object& matchObject = e.CreateObject("match");
         auto& match = matchObject.AddComponent<game::GameManager>();
         // Stores addresses of elements in the content's vector; adding or removing levels there
         // while the match exists would leave them dangling.
         for (const game::Level& level : c.levels) match.levels.push_back(&level);
         match.levelTime = c.match.levelTime;
         match.attackTime = c.match.attackTime;
         match.peaceTime = c.match.peaceTime;
         match.fogColors = c.match.fogColors;
         // Comes last because it connects two things that must both exist: the screens built above
         // and the finished match controller.
         WireResultControls(ui, match);
         built->match = &match;
         return true;
       }},
      {"arena",
       [&c, built](Engine& e) {
         Arena& arena = built->arena;
         BuildFloor(e, c.arena, arena);
         BuildWalls(e, c.arena, arena);
         BuildBumpers(e, c.arena);
         BuildFog(e, c.arena, arena);
         BuildSurround(e, c.arena);
         built->match->paintableTexture = arena.paint;
         built->match->fog = arena.fog;
         return true;
       }},
      {"player",
       [&c, built](Engine& e) {
         Object& camPoint = e.CreateObject("camPoint");
         camPoint.transform().localPosition = c.player.spawn;
         built->match->camPoint = &camPoint;
         Object& playerObject = e.Instantiate(c.playerTemplate);
         // A template is made before there is a scene, so links to scene objects such as this one
         // are set on the new instance.
         playerObject.GetComponent<game::Player>()->camPoint = &camPoint;
         BuildCamera(e, c.arena, camPoint);
         Object& counterObject = e.CreateObject("counter");
         counterObject.AddComponent<game::PixelCounter>().renderer = built->arena.floorRenderer;
         return true;
       }},
      {"navigation", [&c, built, begun = false](Engine& e) mutable {
         if (!begun) {
           BeginNavigation(e, c, built->arena);
           begun = true;
         }
         return AdvanceNavigation(e, c);
       }},
  };
}

// Builds the scene in one blocking call. The loop repeats only for navigation, which finishes one
// stage a call; a failed bake leaves as a ContentError with the earlier steps' objects already in
// the engine.
void BuildGameScene(Engine& e, const Content& c) {
  for (const platform::SceneStep& step : GameSceneSteps(c)) {
    while (!step.run(e)) {
    }
  }
}

}  // namespace scene
