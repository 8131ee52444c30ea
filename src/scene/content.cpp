/*
 * Turns the scene and levels JSON texts into one checked Content for the game to build from. Both
 * entry points run through Load and differ only in where the text comes from. The order of reading
 * matters: the floor comes before whatever must stand on it, the rival kinds before the rivals
 * that name them, and the templates before the levels that point at them. A value that breaks a
 * rule goes to Fail on its own field, and later code relies on Fail not returning; an oddity that
 * can still be played only adds a warning.
 */
#include "scene/content.h"

#include <cmath>
#include <functional>
#include <set>
#include <sstream>

#include "match/game_manager.h"
#include "platform/core/fnv1a.h"
#include "platform/files/text_file.h"
#include "platform/nav/nav_world.h"
#include "scene/json_field.h"
#include "scene/templates.h"
#include "screens/ui_manager.h"
#include "territory/paint_classifier.h"

namespace scene {

namespace {

using platform::Color32;
using platform::Excerpt;

// Default stream formatting keeps six significant digits and drops trailing zeros, so a cell size
// of 0.02 reads "0.02" in a message where std::to_string would give "0.020000".
std::string FormatNumber(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// What the game can build and still play at speed. Each floor is copied and measured every
// two seconds, so its paint is bounded as a whole, not only per side [texels].
constexpr long long kMostPaintTexels = 2048LL * 2048LL;
// Every obstacle and drum is a physics body and a box the navigation bake carves.
constexpr std::size_t kMostObstacles = 256;
constexpr std::size_t kMostBumpers = 64;
// The largest floor side, and the tallest wall or obstacle [world units].
constexpr float kLongestSide = 500.0f;
constexpr float kTallest = 50.0f;

CapsuleSpec ReadCapsule(const JsonField& f) {
  return {f["radius"].Float(0.05f, 5.0f), f["height"].Float(0.1f, 10.0f)};
}

TriggerBoxSpec ReadTriggerBox(const JsonField& f) {
  TriggerBoxSpec box{f["center"].Vec3(), f["size"].Vec3()};
  // The size is read without limits, so each side is tested here; a flat box with one side at 0 is
  // refused just like a negative one. The center may lie anywhere.
  if (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0) f["size"].Fail("every side must be above 0");
  return box;
}

// Everything placed in the arena must stand on its floor.
void RequireOnFloor(const JsonField& f, float x, float z, const ArenaContent& arena) {
  // The floor is centred on the origin and floorSize.y is its extent along world z. A floor of 40
  // by 60 takes x from -20 to 20 and z from -30 to 30, edges included. Only the given point is
  // tested, not the size of what stands there.
  if (std::abs(x) > arena.floorSize.x / 2 || std::abs(z) > arena.floorSize.y / 2)
    f.Fail("stands outside the floor");
}

void ReadMatch(const JsonField& f, MatchContent& m) {
  // The level time falls back to the game's own default when the scene gives none. The peace time
  // below keeps the same 0 to 60 limits as the one a level may set for itself in ReadLevel.
  m.levelTime = f.FloatOr("levelTime", game::GameManager::kDefaultLevelTime, 1.0f, 3600.0f);
  m.attackTime = f["attackTime"].Float(0.0f, 60.0f);
  m.peaceTime = f["peaceTime"].Float(0.0f, 60.0f);
  const JsonField fog = f["fogColors"];
  for (std::size_t i = 0; i < fog.Size(); ++i) m.fogColors.push_back(fog.At(i).Color());
}

void ReadLayers(const JsonField& f, Content& c) {
  const JsonField apart = f["apart"];
  for (std::size_t i = 0; i < apart.Size(); ++i) {
    const JsonField pair = apart.At(i);
    if (pair.Size() != 2) pair.Fail("expected a pair of layers [a, b]");
    // Layer numbers run from 0 to 31 because layers are also used as bits of 32-bit masks, such as
    // whatIsGround and whatIsPlayer of a rival.
    c.layersApart.emplace_back(pair.At(0).Int(0, 31), pair.At(1).Int(0, 31));
  }
}

// Reads the floor first: the obstacle and drum positions and the navigation grid are all checked
// against a.floorSize, which must be set by then.
void ReadArena(const JsonField& f, ArenaContent& a) {
  const JsonField floor = f["floor"];
  a.floorSize = floor["size"].Vec2();
  if (a.floorSize.x < 5 || a.floorSize.y < 5 || a.floorSize.x > kLongestSide || a.floorSize.y > kLongestSide)
    floor["size"].Fail("each side must be 5 to 500 units");
  a.floorColor = floor["color"].Color();
  a.paintWidth = floor["paintWidth"].Int(16, 4096);
  a.paintHeight = floor["paintHeight"].Int(16, 4096);
  // The two sides are limited together, so one may be long if the other is short: 4096 x 1024
  // gives 4,194,304 texels, exactly the limit, and passes, while 4096 x 2048 gives 8,388,608 and
  // fails.
  if (static_cast<long long>(a.paintWidth) * a.paintHeight > kMostPaintTexels)
    floor["paintHeight"].Fail(std::to_string(a.paintWidth) + " x " + std::to_string(a.paintHeight) +
                              " texels; the floor holds at most " + std::to_string(kMostPaintTexels));

  const JsonField walls = f["walls"];
  a.wallHeight = walls["height"].Float(0.1f, kTallest);
  a.wallThickness = walls["thickness"].Float(0.1f, 10.0f);
  a.wallColor = walls["color"].Color();

  const JsonField obstacles = f["obstacles"];
  if (obstacles.Size() > kMostObstacles)
    obstacles.Fail("has " + std::to_string(obstacles.Size()) + " obstacles; the most is " + std::to_string(kMostObstacles));
  for (std::size_t i = 0; i < obstacles.Size(); ++i) {
    const JsonField o = obstacles.At(i);
    BoxSpec box;
    box.name = o["name"].Name();
    const platform::Vec2 at = o["position"].Vec2();
    box.size = o["size"].Vec3();
    if (box.size.x <= 0 || box.size.y <= 0 || box.size.z <= 0) o["size"].Fail("every side must be above 0");
    if (box.size.x > kLongestSide || box.size.z > kLongestSide || box.size.y > kTallest)
      o["size"].Fail("at most 500 units across and 50 high");
    // The position is a floor point whose second number is world z. Raising the centre by half the
    // height rests the box on the floor at y 0: a box 3 high gets its centre at y 1.5.
    box.center = {at.x, box.size.y * 0.5f, at.y};
    box.yaw = o.FloatOr("yaw", 0.0f, -360.0f, 360.0f);
    RequireOnFloor(o["position"], at.x, at.y, a);
    a.obstacles.push_back(box);
  }
  a.obstacleColor = f["obstacleColor"].Color();

  const JsonField bumpers = f["bumpers"];
  if (bumpers.Size() > kMostBumpers)
    bumpers.Fail("has " + std::to_string(bumpers.Size()) + " drums; the most is " + std::to_string(kMostBumpers));
  for (std::size_t i = 0; i < bumpers.Size(); ++i) {
    const JsonField b = bumpers.At(i);
    const platform::Vec2 at = b["position"].Vec2();
    RequireOnFloor(b["position"], at.x, at.y, a);
    // Unlike an obstacle, a drum is stored by its foot at y 0 and not by its centre, since its
    // height is not read until the shared entry below.
    a.bumpers.push_back({b["name"].Name(), {at.x, 0.0f, at.y}, b.FloatOr("yaw", 0.0f, -360.0f, 360.0f)});
  }
  // One entry describes every drum, so changing its radius, mass or speed changes them all; the
  // list above gives only name, place and turn.
  const JsonField bumper = f["bumper"];
  a.bumperRadius = bumper["radius"].Float(0.1f, 5.0f);
  a.bumperHeight = bumper["height"].Float(0.1f, 5.0f);
  a.bumperMass = bumper["mass"].Float(0.1f, 10000.0f);
  a.bumperDamping = bumper["linearDamping"].Float(0.0f, 1.0f);
  a.bumperTriggerMargin = bumper["triggerMargin"].Float(0.0f, 2.0f);
  a.pushBackSpeed = bumper["speed"].Float(0.0f, 100.0f);
  a.bumperColor = bumper["color"].Color();

  a.splashLife = f["splashLife"].Float(0.01f, 10.0f);
  const JsonField camera = f["camera"];
  a.cameraOffset = camera["offset"].Vec3();
  a.cameraFieldOfView = camera["fieldOfView"].Float(5.0f, 150.0f);
  a.cameraAspect = camera["aspect"].Float(0.1f, 10.0f);
  a.cameraFollowRate = camera["followRate"].Float(0.0f, 100.0f);
  a.cameraLookAhead = camera["lookAhead"].Float(-20.0f, 20.0f);
  const JsonField surround = f["surround"];
  a.surround.width = surround["width"].Float(0.0f, 200.0f);
  a.surround.groundColor = surround["groundColor"].Color();
  a.surround.trees = surround["trees"].Int(0, 500);
  a.surround.treeColor = surround["treeColor"].Color();
  a.surround.trunkColor = surround["trunkColor"].Color();
  a.surround.rocks = surround["rocks"].Int(0, 500);
  a.surround.rockColor = surround["rockColor"].Color();
  const JsonField fog = f["fog"];
  a.fogSize = fog["size"].Vec2();
  // The fog may lie level with the floor at 0 or below it, never above.
  a.fogHeight = fog["height"].Float(-100.0f, 0.0f);
  a.fogColor = fog["color"].Color();
  const JsonField nav = f["navigation"];
  a.navCellSize = nav["cellSize"].Float(0.02f, 2.0f);
  a.navCellHeight = nav["cellHeight"].Float(0.02f, 2.0f);
  a.navAgentRadius = nav["agentRadius"].Float(0.05f, 5.0f);
  a.navAgentHeight = nav["agentHeight"].Float(0.1f, 10.0f);
  a.navAgentMaxClimb = nav["agentMaxClimb"].Float(0.0f, 5.0f);
  // The bake's grid spans the floor and would not fit in memory on a big floor in fine cells.
  const double cells = platform::NavBuildSettings::GridCells(a.floorSize.x, a.floorSize.y, a.navCellSize);
  // This check waits until the end because it needs both the floor and the cell size, each of
  // which may be fine alone: a side of 500 units in cells of 0.02 is already 25,000 cells long.
  // The count stays a double for the comparison and becomes whole only for the message.
  if (cells > static_cast<double>(platform::NavBuildSettings::kMostGridCells))
    nav["cellSize"].Fail("cells of " + FormatNumber(a.navCellSize) + " make a grid of " +
                         std::to_string(static_cast<long long>(cells)) + " cells over the floor; the most is " +
                         std::to_string(platform::NavBuildSettings::kMostGridCells));
}

// Needs the arena already read, as the spawn point is checked against its floor. The spawn height
// is not limited here.
void ReadPlayer(const JsonField& f, const ArenaContent& arena, PlayerContent& p) {
  p.spawn = f["spawn"].Vec3();
  RequireOnFloor(f["spawn"], p.spawn.x, p.spawn.z, arena);
  p.runningSpeed = f["runningSpeed"].Float(0.0f, 100.0f);
  p.divingSpeed = f["divingSpeed"].Float(0.0f, 100.0f);
  p.rotationSpeed = f["rotationSpeed"].Float(0.0f, 100.0f);
  p.mass = f["mass"].Float(0.01f, 1000.0f);
  p.linearDamping = f["linearDamping"].Float(0.0f, 1.0f);
  p.body = ReadCapsule(f["body"]);
  p.frontTrigger = ReadTriggerBox(f["frontTrigger"]);
  p.paintColor = f["paintColor"].Color();
  p.paintRadius = f["paintRadius"].Float(0.05f, 5.0f);
  p.frontPaintOffset = f["frontPaintOffset"].Vec3();
  p.backPaintOffset = f["backPaintOffset"].Vec3();
  // Player::GetFrontColor samples the floor through this reader, and that sample decides when a
  // dive starts and ends. With the front paint at z 1 and a radius of 0.5 the reader must stand
  // beyond z 1.5; exactly 1.5 is refused.
  p.colorReaderOffset = f["colorReaderOffset"].Vec3();
  // The reader must look past the front brush's reach, or the player would always read its
  // own fresh paint and never surface.
  if (p.colorReaderOffset.z <= p.frontPaintOffset.z + p.paintRadius)
    f["colorReaderOffset"].Fail("must stand ahead of the front paint's reach (z above " +
                                std::to_string(p.frontPaintOffset.z + p.paintRadius) + ")");
  p.hipHeight = f["hipHeight"].Float(0.1f, 5.0f);
  p.legLength = f["legLength"].Float(0.1f, 5.0f);
  p.footRadius = f["footRadius"].Float(0.01f, 1.0f);
  p.runCycleRate = f["runCycleRate"].Float(0.0f, 20.0f);
  p.color = f["color"].Color();
  p.brushColor = f["brushColor"].Color();
}

RivalKind ReadKind(const JsonField& f) {
  RivalKind k;
  k.speed = f["speed"].Float(0.0f, 100.0f);
  k.acceleration = f["acceleration"].Float(0.0f, 1000.0f);
  k.angularSpeed = f["angularSpeed"].Float(0.0f, 10000.0f);
  k.stoppingDistance = f["stoppingDistance"].Float(0.0f, 10.0f);
  k.sightRange = f["sightRange"].Float(0.0f, 100.0f);
  // Nothing ties this to sightRange. Enemy::Decide allows for an attack sphere larger than the
  // sight sphere: a player inside the first but outside the second leaves the rival doing what it
  // did before.
  k.attackRange = f["attackRange"].Float(0.0f, 100.0f);
  k.walkPointRange = f["walkPointRange"].Float(0.0f, 100.0f);
  k.paintRadius = f["paintRadius"].Float(0.05f, 5.0f);
  return k;
}

// Takes the root field, not a section, because it joins three of them: the values all rivals
// share, the kinds by name, and the rivals that each pick a kind.
void ReadRivals(const JsonField& root, const ArenaContent& arena, Content& c) {
  const JsonField shared = root["rival"];
  c.rival.body = ReadCapsule(shared["body"]);
  c.rival.frontTrigger = ReadTriggerBox(shared["frontTrigger"]);
  c.rival.whatIsGround = shared["whatIsGround"].LayerMask();
  c.rival.whatIsPlayer = shared["whatIsPlayer"].LayerMask();
  c.rival.hipHeight = shared["hipHeight"].Float(0.1f, 5.0f);
  c.rival.legLength = shared["legLength"].Float(0.1f, 5.0f);
  c.rival.updateRotation = shared["updateRotation"].Bool();

  const JsonField kinds = root["rivalKinds"].RequireObject();
  std::map<std::string, RivalKind> byName;
  // The loop uses only the key and goes back through kinds[name], so that ReadKind gets a
  // Jsonfield with its file and path for messages instead of the bare JSON value.
  for (const auto& [name, value] : kinds.json().items()) byName[name] = ReadKind(kinds[name]);

  const JsonField rivals = root["rivals"].RequireObject();
  for (const auto& [id, value] : rivals.json().items()) {
    const JsonField r = rivals[id];
    RivalContent rival;
    rival.id = id;
    const std::string kind = r["kind"].Name();
    auto it = byName.find(kind);
    if (it == byName.end()) r["kind"].Fail("names no entry of rivalKinds: '" + Excerpt(kind) + "'");
    // The map of kinds is local to this function, so its values are copied into the rival. Several
    // rivals may name the same kind.
    rival.kind = it->second;
    rival.position = r["position"].Vec3();
    RequireOnFloor(r["position"], rival.position.x, rival.position.z, arena);
    rival.yaw = r.FloatOr("yaw", 0.0f, -360.0f, 360.0f);
    c.rivals[id] = rival;
  }
}

void ReadUi(const JsonField& f, UiContent& ui) {
  const JsonField screen = f["screen"];
  if (screen.Size() != 2) screen.Fail("expected [width, height]");
  // Checked as numbers before they become whole pixels.
  constexpr float kWidest = 100000.0f;
  const float width = screen.At(0).Float(), height = screen.At(1).Float();
  if (width < 100 || height < 100) screen.Fail("must be at least 100 x 100 pixels");
  if (width > kWidest || height > kWidest) screen.Fail("must be at most 100000 x 100000 pixels");
  // The casts drop any fraction, so 1080.5 becomes 1080. The limits above keep both values within
  // the range of int, outside which the conversion is undefined.
  ui.screenWidth = static_cast<int>(width);
  ui.screenHeight = static_cast<int>(height);
  ui.title = f["title"].String();
  ui.startHint = f["startHint"].String();
  ui.winTitle = f["winTitle"].String();
  ui.loseTitle = f["loseTitle"].String();
  ui.nextLabel = f["nextLabel"].String();
  ui.replayLabel = f["replayLabel"].String();
  ui.restartLabel = f["restartLabel"].String();
  const JsonField tips = f["tips"];
  if (tips.Size() == 0) tips.Fail("needs at least one tip");
  for (std::size_t i = 0; i < tips.Size(); ++i) ui.tips.push_back(tips.At(i).Name());
  ui.knockedOutBy = f["knockedOutBy"].Name();
  ui.pausedTitle = f["pausedTitle"].Name();
  ui.resumeLabel = f["resumeLabel"].Name();
  ui.quitLabel = f["quitLabel"].Name();
  ui.barHeight = f["barHeight"].Float(8.0f, 400.0f);
  ui.rowHeight = f["rowHeight"].Float(8.0f, 400.0f);
}

// Compares red and blue only: (200, 10, 50) and (200, 250, 50) count as the same map colour.
// Painters that differ in green or alpha alone are therefore refused by the checks in ReadLevel.
bool SameMap(Color32 a, Color32 b) { return a.r == b.r && a.b == b.b; }

std::string ColorText(Color32 c) {
  // std::to_string promotes the 8-bit channels to int, so they print as numbers; streaming them
  // would print characters.
  return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + "]";
}

// The level's own checks: the lists run parallel to the rivals, names and map colours tell
// the painters apart, and the player's paint reads back as the level says.
void ReadLevel(const JsonField& f, const Content& c, game::Level& level, std::vector<std::string>& warnings) {
  // Expects c to hold the finished arena, player and rival templates, since the level's colours
  // and rival names are checked against them.
  level.playerName = f["playerName"].Name();
  level.mainColor = f["mainColor"].Color();
  level.mainMapColor = f["mainMapColor"].Color();
  level.playerfrontColor = f["playerfrontColor"].Color();
  // A level without its own peaceTime leaves the member at the value it was constructed with.
  if (f.Has("peaceTime")) level.peaceTime = f["peaceTime"].Float(0.0f, 60.0f);
  const JsonField enemies = f["enemies"];
  const std::size_t rivals = enemies.Size();
  // Every rival bar of the HUD shows a rival; the floor is measured for the first places only.
  const std::string bars = std::to_string(game::UIManager::kRivalBars);
  const std::string counted = std::to_string(game::kCountedRivalPositions);
  if (rivals < game::UIManager::kRivalBars)
    enemies.Fail("has " + std::to_string(rivals) + " rivals; a level needs at least " + bars);
  // Each rival walks as an agent of the navigation crowd, which has room for so many.
  const std::size_t mostRivals = static_cast<std::size_t>(platform::NavBuildSettings().maxAgents);
  if (rivals > mostRivals)
    enemies.Fail("has " + std::to_string(rivals) + " rivals; the most a level can hold is " +
                 std::to_string(mostRivals));
  // Only a warning, because the rivals past the measured places still get their template, name and
  // colours below. They are left out of the map colour checks.
  if (rivals > game::kCountedRivalPositions)
    warnings.push_back(f.file() + ": " + enemies.path() + ": " + std::to_string(rivals) +
                       " rivals; the floor is measured for the first " + counted + " only");
  for (std::size_t i = 0; i < rivals; ++i) {
    const JsonField id = enemies.At(i);
    auto it = c.rivalTemplates.find(id.Name());
    if (it == c.rivalTemplates.end()) id.Fail("names no rival template: '" + Excerpt(id.String()) + "'");
    // Stores the address of a template inside c, so the templates must not be rebuilt or moved
    // while the level is in use. The same template may be listed more than once; only the names
    // have to differ.
    level.enemies.push_back(&it->second);
  }
  // A short list fails because the loops below index it by rival, while a long one is merely
  // reported. With 10 rivals, 9 names fail and 12 names warn of 2 unused entries.
  auto parallel = [&](const char* key) {
    const JsonField list = f[key];
    if (list.Size() < rivals)
      list.Fail("has " + std::to_string(list.Size()) + " entries, fewer than the " + std::to_string(rivals) + " rivals");
    if (list.Size() > rivals)
      warnings.push_back(f.file() + ": " + list.path() + ": " + std::to_string(list.Size() - rivals) +
                         " entries past the last rival are never used");
    return list;
  };
  const JsonField names = parallel("names");
  const JsonField colors = parallel("enemyColors");
  const JsonField maps = parallel("enemyMapColors");
  // The lists are stored whole, surplus entries included. Each has at least as many entries as
  // there are rivals, which keeps the indexing below in range.
  for (std::size_t i = 0; i < names.Size(); ++i) level.names.push_back(names.At(i).Name());
  for (std::size_t i = 0; i < colors.Size(); ++i) level.enemyColors.push_back(colors.At(i).Color());
  for (std::size_t i = 0; i < maps.Size(); ++i) level.enemyMapColors.push_back(maps.At(i).Color());

  std::set<std::string> seen;
  // Names past the last rival are not compared. The trace and the player's knockedOutBy report a
  // rival by name, so a shared one would leave it unclear who is meant.
  for (std::size_t i = 0; i < rivals; ++i) {
    if (level.names[i] == level.playerName)
      names.At(i).Fail("rival named like the player ('" + Excerpt(level.playerName) + "')");
    if (!seen.insert(level.names[i]).second)
      names.At(i).Fail("two rivals are named '" + Excerpt(level.names[i]) + "'");
  }
  // Colour rules apply only to rivals whose floor share is measured; with fewer rivals than
  // measured places, this is simply all of them.
  const std::size_t measured = std::min(rivals, game::kCountedRivalPositions);
  for (std::size_t i = 0; i < measured; ++i) {
    if (SameMap(level.enemyMapColors[i], level.mainMapColor))
      maps.At(i).Fail("same red and blue as the player's map colour");
    if (SameMap(level.enemyMapColors[i], c.arena.floorColor))
      maps.At(i).Fail("same red and blue as the unpainted floor");
    // Looking back at earlier rivals only tests each pair once: for three rivals the pairs are
    // 1-0, 2-0 and 2-1.
    for (std::size_t j = 0; j < i; ++j)
      if (SameMap(level.enemyMapColors[i], level.enemyMapColors[j]))
        maps.At(i).Fail("same red and blue as rival " + std::to_string(j) + "'s map colour");
  }
  // The floor keeps each painter's exact 8-bit colour, so the map colour must be the paint.
  const Color32 paint = c.player.paintColor;
  if (!SameMap(level.mainMapColor, paint))
    f["mainMapColor"].Fail("does not match the player's paint " + ColorText(paint) + " in red and blue");
  // Green counts here, unlike in the map checks, because Player::DiveTest compares red, green and
  // blue with this colour. Alpha is left out, as the dive test ignores it too.
  if (level.playerfrontColor.r != paint.r || level.playerfrontColor.g != paint.g || level.playerfrontColor.b != paint.b)
    f["playerfrontColor"].Fail("does not match the player's paint " + ColorText(paint) + ": the player could never dive");
  if (SameMap(level.mainMapColor, c.arena.floorColor))
    f["mainMapColor"].Fail("same red and blue as the unpainted floor");
  // Ties each measured map colour to the paint the rival lays down. As the map colours were found
  // distinct above, the paints then differ in red or blue as well.
  for (std::size_t i = 0; i < measured; ++i)
    if (!SameMap(level.enemyMapColors[i], level.enemyColors[i]))
      maps.At(i).Fail("does not match the rival's paint colour " + ColorText(level.enemyColors[i]) + " in red and blue");
}

}  // namespace

namespace {

// Each file is read when its turn comes, so the first broken file is the one reported.
std::unique_ptr<Content> Load(const std::string& sceneFile, const std::string& levelsFile,
                              const std::function<std::string(const std::string& file)>& read) {
  // Levels keep pointers to templates inside this Content, so it is created on the heap at its
  // final address; handing on the unique_ptr does not move it.
  auto content = std::make_unique<Content>();
  Content& c = *content;
  c.sceneFile = sceneFile;
  c.levelsFile = levelsFile;

  const std::string sceneText = read(c.sceneFile);
  const nlohmann::json sceneJson = ParseJsonText(c.sceneFile, sceneText);
  const JsonField scene(c.sceneFile, sceneJson, "$");
  scene.RequireObject();
  ReadMatch(scene["match"], c.match);
  ReadLayers(scene["layers"], c);
  ReadArena(scene["arena"], c.arena);
  ReadPlayer(scene["player"], c.arena, c.player);
  ReadRivals(scene, c.arena, c);
  ReadUi(scene["ui"], c.ui);
  // Must follow the scene readers and come before the levels, which look up rival templates by
  // name and take the address of the player's.
  BuildTemplates(c);

  const std::string levelsText = read(c.levelsFile);
  const nlohmann::json levelsJson = ParseJsonText(c.levelsFile, levelsText);
  // Covers the raw text of both files by feeding the hash of the levels into that of the scene, so
  // even a change of spacing counts as a change of content.
  c.fingerprint = platform::Fnv1a64(sceneText, platform::Fnv1a64(levelsText));
  const JsonField levelsRoot(c.levelsFile, levelsJson, "$");
  const JsonField levels = levelsRoot["levels"];
  if (levels.Size() == 0) levels.Fail("holds no level");
  // Sized once before the loop, so the reference to a level passed to ReadLevel stays valid.
  // ReadLevel sees the rest of c as const and writes just that level and the warnings.
  c.levels.resize(levels.Size());
  for (std::size_t i = 0; i < levels.Size(); ++i) {
    ReadLevel(levels.At(i).RequireObject(), c, c.levels[i], c.warnings);
    c.levels[i].player = &c.playerTemplate;
  }
  // A shorter list is still accepted, down to a single level; nine or more load without this
  // warning.
  if (c.levels.size() < 9)
    c.warnings.push_back(c.levelsFile + ": $.levels: " + std::to_string(c.levels.size()) +
                         " levels; past the last one the last level is replayed");
  return content;
}

}  // namespace

// Both names are built from the directory with a forward slash, and Load asks for the second file
// only after the whole scene has been accepted.
std::unique_ptr<Content> LoadContent(const std::string& directory) {
  return Load(directory + "/scene.json", directory + "/levels.json", ReadContentText);
}

std::unique_ptr<Content> ParseContent(const std::string& sceneFile, const std::string& sceneText,
                                      const std::string& levelsFile, const std::string& levelsText) {
  // The names label messages and choose the text: whatever is not sceneFile gets levelsText, so
  // the two names must differ. Capturing by reference is enough because Load finishes reading
  // before it returns.
  return Load(sceneFile, levelsFile, [&](const std::string& file) { return file == sceneFile ? sceneText : levelsText; });
}

}  // namespace scene
