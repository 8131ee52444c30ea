#include "scene/templates.h"

#include "match/object_names.h"
#include "platform/anim/animator.h"
#include "platform/anim/rig_builder.h"
#include "platform/fx/particle_system.h"
#include "platform/nav/nav_agent.h"
#include "platform/paint/color_reader.h"
#include "platform/paint/paint_decal.h"
#include "platform/physics/body.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/player.h"
#include "player/push_back_force.h"
#include "rivals/enemy.h"
#include "scene/content.h"
#include "scene/layers.h"
#include "screens/slider_counter.h"

namespace scene {

using platform::Body;
using platform::Color32;
using platform::Engine;
using platform::Object;
using platform::Renderer;
using platform::ToFloat;
using platform::Vec3;

namespace {

// Rivals stride at the rate the player's content has always had.
constexpr float kRivalStrideRate = 2.2f;

Object& Child(Engine& e, Object& parent, const char* name, Vec3 localPosition, int layer) {
  Object& o = e.CreateObject(name, &parent);
  o.transform().localPosition = localPosition;
  o.SetLayer(layer);
  return o;
}

Renderer& AddLook(Object& o, Renderer::Shape shape, Vec3 size, Vec3 center, Color32 color) {
  Renderer& r = o.AddComponent<Renderer>();
  r.shape = shape;
  r.size = size;
  r.center = center;
  r.material().color = ToFloat(color);
  return r;
}

platform::ParticleSystem& AddSpray(Engine& e, Object& parent, const char* name, Vec3 at,
                                   platform::Quat rotation, Color32 color, float rate) {
  Object& o = Child(e, parent, name, at, layers::kDefault);
  o.transform().localRotation = rotation;
  o.SetActive(false);  // the match start shows them
  platform::ParticleSettings s;
  s.emissionRate = rate;
  s.lifetime = 0.35f;
  s.startSpeed = 2.5f;
  s.spread = 20.0f;
  s.startSize = 0.12f;
  s.color = ToFloat(color);
  return o.AddComponent<platform::ParticleSystem>(s);
}

// A limb swings on the character while alive (kinematic) and hangs from the body by a joint
// once the character is knocked out. Limbs are gear, not the painter's own layer: only a rival's
// front may knock the player out, and an arm brushing a rival's body is no hit. While alive a
// limb touches nothing that cares, so its collider (a trigger) waits switched off until the fall.
Object& AddLimb(Engine& e, Object& parent, Body& torso, const char* name, Vec3 at, float length,
                float radius, std::vector<Body*>& ragdoll) {
  Object& limb = Child(e, parent, name, at, layers::kGear);
  Body::Settings s;
  s.mass = 0.2f;
  s.kinematic = true;
  s.angularDamping = 0.3f;
  s.linearDamping = 0.1f;
  Body& body = limb.AddComponent<Body>(s);
  auto& collider = limb.AddComponent<platform::CapsuleCollider>(radius, length, 1, Vec3(0, -length / 2, 0));
  collider.SetTrigger(true);
  collider.SetEnabled(false);
  platform::Joint::Settings j;
  j.connectedBody = &torso;
  j.twistAxis = Vec3(0, -1, 0);
  j.swingLimit1 = 60.0f;
  j.swingLimit2 = 40.0f;
  j.twistLimit = 20.0f;
  limb.AddComponent<platform::Joint>(j);
  ragdoll.push_back(&body);
  return limb;
}

// A painter's legs and arms, hung from the hips at `hip` above the character's object.
struct Limbs {
  Object* leftLeg = nullptr;
  Object* rightLeg = nullptr;
  Object* leftArm = nullptr;
  Object* rightArm = nullptr;
};

Limbs AddLimbs(Engine& e, Object& root, Body& torso, float hip, float legLength,
               std::vector<Body*>& ragdoll) {
  // Legs a hand apart under the hips; arms from the shoulders, 55 cm above the hips.
  constexpr float kLegApart = 0.17f, kLegRadius = 0.1f;
  constexpr float kShoulderApart = 0.45f, kShoulderHeight = 0.55f, kArmLength = 0.55f, kArmRadius = 0.08f;
  const float shoulder = hip + kShoulderHeight;
  Limbs l;
  l.leftLeg = &AddLimb(e, root, torso, "leftLeg", Vec3(-kLegApart, hip, 0), legLength, kLegRadius, ragdoll);
  l.rightLeg = &AddLimb(e, root, torso, "rightLeg", Vec3(kLegApart, hip, 0), legLength, kLegRadius, ragdoll);
  l.leftArm = &AddLimb(e, root, torso, "leftArm", Vec3(-kShoulderApart, shoulder, 0), kArmLength, kArmRadius, ragdoll);
  l.rightArm = &AddLimb(e, root, torso, "rightArm", Vec3(kShoulderApart, shoulder, 0), kArmLength, kArmRadius, ragdoll);
  return l;
}

// --- The painters' poses -------------------------------------------------------------------
// The animator's parts, in this order: left leg, right leg, left arm, right arm, body model.

using Wave = platform::Animator::Wave;

// The stride: each leg swings 35 degrees forward and back of where it hangs, the two in
// opposite phase; the arms swing against the legs, a little less far; the body rises 4 cm on
// every footfall, twice a stride, and never sinks below its rest.
platform::Animator::Clip RunClip() {
  constexpr float kLegSwing = 35.0f, kArmSwing = 28.0f, kBodyBob = 0.04f;
  const Wave bob{kBodyBob / 2, kBodyBob / 2, 2.0f, 0.25f};
  return {"Run",
          {{Wave{0, kLegSwing}, {}}, {Wave{0, -kLegSwing}, {}}, {Wave{0, -kArmSwing}, {}}, {Wave{0, kArmSwing}, {}},
           {{}, bob}}};
}

// Diving: legs straight out behind, arms straight out in front, flat in the paint.
platform::Animator::Clip DiveClip() {
  constexpr float kDiveLegs = 90.0f, kDiveArms = -90.0f;
  return {"Dive", {{Wave{kDiveLegs}, {}}, {Wave{kDiveLegs}, {}}, {Wave{kDiveArms}, {}}, {Wave{kDiveArms}, {}}}};
}

// A dive overrides the stride: it comes first.
platform::Animator& AddAnimator(Object& root, const Limbs& limbs, Object& model, float strideRate) {
  auto& animator = root.AddComponent<platform::Animator>();
  animator.parts = {limbs.leftLeg, limbs.rightLeg, limbs.leftArm, limbs.rightArm, &model};
  animator.clips = {DiveClip(), RunClip()};
  animator.cycleRate = strideRate;
  return animator;
}

// --- The player ----------------------------------------------------------------------------

// The body the physics moves, with the player's own components on it.
game::Player& AddPlayerBody(Object& root, const Content& c) {
  const PlayerContent& p = c.player;
  Body::Settings bs;
  bs.mass = p.mass;
  bs.linearDamping = p.linearDamping;
  bs.freezeRotation = true;
  Body& body = root.AddComponent<Body>(bs);
  root.AddComponent<platform::CapsuleCollider>(p.body.radius, p.body.height, 1, Vec3(0, p.body.height / 2, 0));
  game::Player& player = root.AddComponent<game::Player>();
  player.runningSpeed = p.runningSpeed;
  player.divingSpeed = p.divingSpeed;
  player.speed = p.runningSpeed;
  player.rotationSpeed = p.rotationSpeed;
  player.rb = &body;
  player.Splash = &c.splashTemplate;
  auto& push = root.AddComponent<game::PushBackForce>();
  push.speed = c.arena.pushBackSpeed;
  push.player = &player;
  return player;
}

// The visible capsule, and the flat disc that shows in its place while diving; returns the
// capsule's object, which the stride bobs.
Object& AddPlayerLooks(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  Object& model = Child(e, root, game::names::kModel, Vec3(0, p.body.height / 2, 0), layers::kPlayer);
  player.renderer = &AddLook(model, Renderer::Shape::Capsule,
                             Vec3(p.body.radius * 2, p.body.height, p.body.radius * 2), Vec3(0), p.color);
  Object& hide = Child(e, root, "hideMesh", Vec3(0, 0.02f, 0), layers::kPlayer);
  hide.SetActive(false);
  player.hideMesh = &AddLook(hide, Renderer::Shape::Sphere, Vec3(0.9f, 0.08f, 1.2f), Vec3(0), p.paintColor);
  return model;
}

// The front that knocks rivals out.
void AddPlayerFront(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  Object& front = Child(e, root, "frontTrigger", Vec3(0), layers::kPlayer);
  player.frontCollider = &front.AddComponent<platform::BoxCollider>(p.frontTrigger.size, p.frontTrigger.center);
  player.frontCollider->SetTrigger(true);
}

// Legs with splash feet, and arms.
Limbs AddPlayerLimbs(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  const Limbs limbs = AddLimbs(e, root, *player.rb, p.hipHeight, p.legLength, player.ragdoll);
  for (Object* legObject : {limbs.leftLeg, limbs.rightLeg}) {
    // The foot dips into the floor at the bottom of each stride: that contact splashes.
    Object& foot = Child(e, *legObject, legObject == limbs.leftLeg ? "leftFoot" : "rightFoot",
                         Vec3(0, -p.legLength + p.footRadius * 0.5f, 0.05f), layers::kSplash);
    foot.AddComponent<platform::SphereCollider>(p.footRadius).SetTrigger(true);
  }
  return limbs;
}

// The brush in its holder at the right hand; returns the brush, which the arm aims at.
Object& AddPlayerBrush(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  Object& holder = Child(e, root, "brushHolder", Vec3(0.32f, p.hipHeight + 0.2f, 0.4f), layers::kGear);
  holder.transform().localScale = Vec3(game::Player::kBrushHolderScale);
  holder.AddComponent<platform::BoxCollider>(Vec3(0.1f, 0.1f, 0.3f));
  Object& brush = Child(e, holder, game::names::kBrush, Vec3(0, 0, 0.05f), layers::kGear);
  player.brushRenderer = &AddLook(brush, Renderer::Shape::Box, Vec3(0.12f, 0.12f, 0.32f), Vec3(0), p.brushColor);
  return brush;
}

// The two decals (running and pushed back) and the colour reader ahead of them.
void AddPlayerPaint(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  Object& frontPaint = Child(e, root, "frontPaint", p.frontPaintOffset, layers::kDefault);
  player.frontPaint = &frontPaint.AddComponent<platform::PaintDecal>();
  Object& backPaint = Child(e, root, "backPaint", p.backPaintOffset, layers::kDefault);
  backPaint.SetActive(false);
  player.backPaint = &backPaint.AddComponent<platform::PaintDecal>();
  for (platform::PaintDecal* decal : {player.frontPaint, player.backPaint}) {
    decal->radius = p.paintRadius;
    decal->SetColor(ToFloat(p.paintColor));
  }
  Object& reader = Child(e, root, "colorReader", p.colorReaderOffset, layers::kDefault);
  player.colorReader = &reader.AddComponent<platform::ColorReader>();
  player.colorReader->SetListener([&player] { player.GetFrontColor(); });
}

// The side sprays fanning out behind, and the spray of a dive.
void AddPlayerSprays(Engine& e, Object& root, const PlayerContent& p, game::Player& player) {
  player.leftSplash = &AddSpray(e, root, "leftSplash", Vec3(-0.35f, 0.15f, -0.2f),
                                platform::EulerDegrees(-160, 30, -90), p.paintColor, 40.0f);
  player.rightSplash = &AddSpray(e, root, "rightSplash", Vec3(0.35f, 0.15f, -0.2f),
                                 platform::EulerDegrees(-160, -30, -90), p.paintColor, 40.0f);
  player.hideSplash = &AddSpray(e, root, "hideSplash", Vec3(0, 0.05f, 0),
                                platform::EulerDegrees(-90, 0, 0), p.paintColor, 60.0f);
}

// The stride and the dive, and the rig that keeps the brush arm on the brush.
void AddPlayerMotion(Object& root, const PlayerContent& p, const Limbs& limbs, Object& model,
                     Object& brush, game::Player& player) {
  player.animator = &AddAnimator(root, limbs, model, p.runCycleRate);
  auto& rig = root.AddComponent<platform::RigBuilder>();
  rig.arm = limbs.rightArm;
  rig.target = &brush;
  player.rigBuilder = &rig;
}

Object& BuildPlayer(Engine& e, const Content& c) {
  const PlayerContent& p = c.player;
  Object& root = e.CreateObject("player");
  root.SetLayer(layers::kPlayer);
  root.transform().localPosition = p.spawn;
  game::Player& player = AddPlayerBody(root, c);
  Object& model = AddPlayerLooks(e, root, p, player);
  AddPlayerFront(e, root, p, player);
  const Limbs limbs = AddPlayerLimbs(e, root, p, player);
  Object& brush = AddPlayerBrush(e, root, p, player);
  AddPlayerPaint(e, root, p, player);
  AddPlayerSprays(e, root, p, player);
  AddPlayerMotion(root, p, limbs, model, brush, player);
  return root;
}

// --- A rival ---------------------------------------------------------------------------------

// The rival's object stands at its body's centre, so that a walk point drawn at its height has
// ground within reach below it; the agent keeps it that far above the mesh.
float RivalLift(const RivalShared& shared) { return shared.body.height / 2; }

// The body the agent carries, its front, the agent and the rival's own component.
game::Enemy& AddRivalBody(Object& root, const RivalShared& shared, const RivalContent& r) {
  const float lift = RivalLift(shared);
  Body::Settings bs;
  bs.kinematic = true;
  bs.mass = 1.0f;
  root.AddComponent<Body>(bs);
  root.AddComponent<platform::CapsuleCollider>(shared.body.radius, shared.body.height);
  auto& front = root.AddComponent<platform::BoxCollider>(shared.frontTrigger.size,
                                                         shared.frontTrigger.center - Vec3(0, lift, 0));
  front.SetTrigger(true);

  platform::NavAgentSettings agentSettings;
  agentSettings.speed = r.kind.speed;
  agentSettings.acceleration = r.kind.acceleration;
  agentSettings.angularSpeed = r.kind.angularSpeed;
  agentSettings.stoppingDistance = r.kind.stoppingDistance;
  agentSettings.radius = shared.body.radius;
  agentSettings.height = shared.body.height;
  agentSettings.updateRotation = shared.updateRotation;
  agentSettings.baseOffset = lift;
  auto& agent = root.AddComponent<platform::NavAgent>(agentSettings);

  game::Enemy& enemy = root.AddComponent<game::Enemy>();
  enemy.agent = &agent;
  enemy.frontCollider = &front;
  enemy.whatIsGround = shared.whatIsGround;
  enemy.whatIsPlayer = shared.whatIsPlayer;
  enemy.walkPointRange = r.kind.walkPointRange;
  enemy.sightRange = r.kind.sightRange;
  enemy.attackRange = r.kind.attackRange;
  return enemy;
}

// The brush at the right hand, tinted at spawn in the rival's colour.
void AddRivalBrush(Engine& e, Object& root, float hip, game::Enemy& enemy) {
  Object& brush = Child(e, root, game::names::kBrush, Vec3(0.32f, hip + 0.2f, 0.45f), layers::kGear);
  brush.transform().localScale = Vec3(game::Player::kBrushHolderScale);
  brush.AddComponent<platform::BoxCollider>(Vec3(0.12f, 0.12f, 0.32f));
  enemy.brush = &brush;
  enemy.brushRenderer = &AddLook(brush, Renderer::Shape::Box, Vec3(0.12f, 0.12f, 0.32f), Vec3(0),
                                 Color32{255, 255, 255, 255});
}

// The decal under the rival, coloured at spawn, and its side sprays.
void AddRivalPaint(Engine& e, Object& root, float lift, const RivalContent& r, game::Enemy& enemy) {
  Object& paint = Child(e, root, "paint", Vec3(0, -lift, 0.1f), layers::kDefault);
  enemy.paint = &paint.AddComponent<platform::PaintDecal>();
  enemy.paint->radius = r.kind.paintRadius;
  enemy.leftSplash = &AddSpray(e, root, "leftSplash", Vec3(-0.35f, 0.15f - lift, -0.2f),
                               platform::EulerDegrees(-160, 30, -90), Color32{255, 255, 255, 255}, 30.0f);
  enemy.rightSplash = &AddSpray(e, root, "rightSplash", Vec3(0.35f, 0.15f - lift, -0.2f),
                                platform::EulerDegrees(-160, -30, -90), Color32{255, 255, 255, 255}, 30.0f);
}

Object& BuildRival(Engine& e, const Content& c, const RivalContent& r) {
  const RivalShared& shared = c.rival;
  const float lift = RivalLift(shared);
  Object& root = e.CreateObject("rival-" + r.id);
  root.SetLayer(layers::kRival);
  root.transform().localPosition = r.position + Vec3(0, lift, 0);
  root.transform().localRotation = platform::EulerDegrees(0, r.yaw, 0);
  game::Enemy& enemy = AddRivalBody(root, shared, r);

  Object& model = Child(e, root, game::names::kModel, Vec3(0), layers::kGear);
  AddLook(model, Renderer::Shape::Capsule,
          Vec3(shared.body.radius * 2, shared.body.height, shared.body.radius * 2), Vec3(0),
          Color32{60, 60, 70, 255});
  const float hip = shared.hipHeight - lift;
  const Limbs limbs = AddLimbs(e, root, *root.GetComponent<Body>(), hip, shared.legLength, enemy.ragdoll);
  enemy.animator = &AddAnimator(root, limbs, model, kRivalStrideRate);

  AddRivalBrush(e, root, hip, enemy);
  AddRivalPaint(e, root, lift, r, enemy);
  return root;
}

// The splash is placed unturned at a foot; its spray, a child, points up so the paint flies up
// and out of the floor.
Object& BuildSplash(Engine& e, const Content& c) {
  Object& root = e.CreateObject("splash");
  Object& spray = e.CreateObject("spray", &root);
  spray.transform().localRotation = platform::EulerDegrees(-90, 0, 0);
  platform::ParticleSettings s;
  s.playOnAwake = true;
  s.loop = false;
  s.burstCount = 10;
  s.emissionRate = 0.0f;
  s.lifetime = 0.5f;
  s.startSpeed = 2.0f;
  s.spread = 60.0f;
  s.startSize = 0.1f;
  s.duration = 0.1f;
  s.color = ToFloat(c.player.paintColor);
  spray.AddComponent<platform::ParticleSystem>(s);
  return root;
}

Object& BuildBoardRow(Engine& e, const Content& c) {
  Object& root = e.CreateObject("row");
  auto& slider = root.AddComponent<game::SliderCounter>();
  Object& image = e.CreateObject("image", &root);
  slider.image = &image.AddComponent<platform::Image>();
  slider.image->width = 640.0f;
  slider.image->height = c.ui.rowHeight;
  Object& text = e.CreateObject("text", &root);
  slider.text = &text.AddComponent<platform::Text>();
  slider.text->fontSize = c.ui.rowHeight * 0.6f;
  return root;
}

}  // namespace

void BuildTemplates(Content& content) {
  const Content* c = &content;
  content.playerTemplate = {"player", [c](Engine& e) -> Object& { return BuildPlayer(e, *c); }};
  content.splashTemplate = {"splash", [c](Engine& e) -> Object& { return BuildSplash(e, *c); }};
  content.boardRowTemplate = {"row", [c](Engine& e) -> Object& { return BuildBoardRow(e, *c); }};
  for (const auto& [id, rival] : content.rivals) {
    const RivalContent* r = &rival;
    content.rivalTemplates[id] = {"rival-" + id, [c, r](Engine& e) -> Object& { return BuildRival(e, *c, *r); }};
  }
}

}  // namespace scene
