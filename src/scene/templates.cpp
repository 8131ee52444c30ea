#include "scene/templates.h"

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

// A limb swings on the character while alive (kinematic, a trigger) and hangs from the body by
// a joint once the character is knocked out.
Body& AddLimb(Engine& e, Object& parent, Body& torso, const char* name, Vec3 at, float length,
              float radius, int layer, Object** out) {
  Object& limb = Child(e, parent, name, at, layer);
  Body::Settings s;
  s.mass = 0.2f;
  s.kinematic = true;
  s.angularDamping = 0.3f;
  s.linearDamping = 0.1f;
  Body& body = limb.AddComponent<Body>(s);
  auto& collider = limb.AddComponent<platform::CapsuleCollider>(radius, length, 1, Vec3(0, -length / 2, 0));
  collider.SetTrigger(true);
  platform::Joint::Settings j;
  j.connectedBody = &torso;
  j.twistAxis = Vec3(0, -1, 0);
  j.swingLimit1 = 60.0f;
  j.swingLimit2 = 40.0f;
  j.twistLimit = 20.0f;
  limb.AddComponent<platform::Joint>(j);
  *out = &limb;
  return body;
}

Object& BuildPlayer(Engine& e, const Content& c) {
  const PlayerContent& p = c.player;
  Object& root = e.CreateObject("player");
  root.SetLayer(layers::kPlayer);
  root.transform().localPosition = p.spawn;

  Body::Settings bs;
  bs.mass = p.mass;
  bs.linearDamping = p.linearDamping;
  bs.freezeRotation = true;
  Body& body = root.AddComponent<Body>(bs);
  root.AddComponent<platform::CapsuleCollider>(p.body.radius, p.body.height, 1, Vec3(0, p.body.height / 2, 0));
  game::Player& player = root.AddComponent<game::Player>();
  player.speed = p.speed;
  player.rotationSpeed = p.rotationSpeed;
  player.rb = &body;
  player.Splash = &c.splashTemplate;
  auto& push = root.AddComponent<game::PushBackForce>();
  push.speed = c.arena.pushBackSpeed;
  push.player = &player;

  Object& model = Child(e, root, "model", Vec3(0, p.body.height / 2, 0), layers::kPlayer);
  player.renderer = &AddLook(model, Renderer::Shape::Capsule,
                             Vec3(p.body.radius * 2, p.body.height, p.body.radius * 2), Vec3(0), p.color);
  Object& hide = Child(e, root, "hideMesh", Vec3(0, 0.02f, 0), layers::kPlayer);
  hide.SetActive(false);
  player.hideMesh = &AddLook(hide, Renderer::Shape::Sphere, Vec3(0.9f, 0.08f, 1.2f), Vec3(0), p.paintColor);

  Object& front = Child(e, root, "frontTrigger", Vec3(0), layers::kPlayer);
  player.frontCollider = &front.AddComponent<platform::BoxCollider>(p.frontTrigger.size, p.frontTrigger.center);
  player.frontCollider->SetTrigger(true);

  // Limbs: legs with splash feet, and arms. They are gear, not the player's own layer: only a
  // rival's front may knock the player out, and an arm brushing a rival's body is no hit.
  platform::Animator::Limbs limbs;
  const float hip = p.hipHeight, leg = p.legLength;
  Object *leftLeg = nullptr, *rightLeg = nullptr, *leftArm = nullptr, *rightArm = nullptr;
  player.ragdoll.push_back(&AddLimb(e, root, body, "leftLeg", Vec3(-0.17f, hip, 0), leg, 0.1f, layers::kGear, &leftLeg));
  player.ragdoll.push_back(&AddLimb(e, root, body, "rightLeg", Vec3(0.17f, hip, 0), leg, 0.1f, layers::kGear, &rightLeg));
  player.ragdoll.push_back(&AddLimb(e, root, body, "leftArm", Vec3(-0.45f, hip + 0.55f, 0), 0.55f, 0.08f, layers::kGear, &leftArm));
  player.ragdoll.push_back(&AddLimb(e, root, body, "rightArm", Vec3(0.45f, hip + 0.55f, 0), 0.55f, 0.08f, layers::kGear, &rightArm));
  for (Object* legObject : {leftLeg, rightLeg}) {
    // The foot dips into the floor at the bottom of each stride: that contact splashes.
    Object& foot = Child(e, *legObject, legObject == leftLeg ? "leftFoot" : "rightFoot",
                         Vec3(0, -leg + p.footRadius * 0.5f, 0.05f), layers::kSplash);
    foot.AddComponent<platform::SphereCollider>(p.footRadius).SetTrigger(true);
  }
  limbs.leftLeg = leftLeg;
  limbs.rightLeg = rightLeg;
  limbs.leftArm = leftArm;
  limbs.rightArm = rightArm;
  limbs.body = &model;

  Object& holder = Child(e, root, "brushHolder", Vec3(0.32f, hip + 0.2f, 0.4f), layers::kGear);
  holder.transform().localScale = Vec3(game::Player::kBrushHolderScale);
  holder.AddComponent<platform::BoxCollider>(Vec3(0.1f, 0.1f, 0.3f));
  Object& brush = Child(e, holder, "brush", Vec3(0, 0, 0.05f), layers::kGear);
  player.brushRenderer = &AddLook(brush, Renderer::Shape::Box, Vec3(0.12f, 0.12f, 0.32f), Vec3(0), p.brushColor);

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

  player.leftSplash = &AddSpray(e, root, "leftSplash", Vec3(-0.35f, 0.15f, -0.2f),
                                platform::EulerDegrees(-160, 30, -90), p.paintColor, 40.0f);
  player.rightSplash = &AddSpray(e, root, "rightSplash", Vec3(0.35f, 0.15f, -0.2f),
                                 platform::EulerDegrees(-160, -30, -90), p.paintColor, 40.0f);
  player.hideSplash = &AddSpray(e, root, "hideSplash", Vec3(0, 0.05f, 0),
                                platform::EulerDegrees(-90, 0, 0), p.paintColor, 60.0f);

  auto& animator = root.AddComponent<platform::Animator>();
  animator.limbs = limbs;
  animator.cycleRate = p.runCycleRate;
  player.animator = &animator;
  auto& rig = root.AddComponent<platform::RigBuilder>();
  rig.arm = rightArm;
  rig.target = &brush;
  player.rigBuilder = &rig;
  return root;
}

Object& BuildRival(Engine& e, const Content& c, const RivalContent& r) {
  const RivalShared& shared = c.rival;
  // The rival's object stands at its body's centre, so that a walk point drawn at its height
  // has ground within reach below it; the agent keeps it that far above the mesh.
  const float lift = shared.body.height / 2;
  Object& root = e.CreateObject("rival-" + r.id);
  root.SetLayer(layers::kRival);
  root.transform().localPosition = r.position + Vec3(0, lift, 0);
  root.transform().localRotation = platform::EulerDegrees(0, r.yaw, 0);

  Body::Settings bs;
  bs.kinematic = true;
  bs.mass = 1.0f;
  Body& body = root.AddComponent<Body>(bs);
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

  Object& model = Child(e, root, "model", Vec3(0), layers::kGear);
  AddLook(model, Renderer::Shape::Capsule,
          Vec3(shared.body.radius * 2, shared.body.height, shared.body.radius * 2), Vec3(0),
          Color32{60, 60, 70, 255});

  platform::Animator::Limbs limbs;
  const float hip = shared.hipHeight - lift, leg = shared.legLength;
  Object *leftLeg = nullptr, *rightLeg = nullptr, *leftArm = nullptr, *rightArm = nullptr;
  enemy.ragdoll.push_back(&AddLimb(e, root, body, "leftLeg", Vec3(-0.17f, hip, 0), leg, 0.1f, layers::kGear, &leftLeg));
  enemy.ragdoll.push_back(&AddLimb(e, root, body, "rightLeg", Vec3(0.17f, hip, 0), leg, 0.1f, layers::kGear, &rightLeg));
  enemy.ragdoll.push_back(&AddLimb(e, root, body, "leftArm", Vec3(-0.45f, hip + 0.55f, 0), 0.55f, 0.08f, layers::kGear, &leftArm));
  enemy.ragdoll.push_back(&AddLimb(e, root, body, "rightArm", Vec3(0.45f, hip + 0.55f, 0), 0.55f, 0.08f, layers::kGear, &rightArm));
  limbs.leftLeg = leftLeg;
  limbs.rightLeg = rightLeg;
  limbs.leftArm = leftArm;
  limbs.rightArm = rightArm;
  limbs.body = &model;
  auto& animator = root.AddComponent<platform::Animator>();
  animator.limbs = limbs;
  enemy.animator = &animator;

  Object& brush = Child(e, root, "brush", Vec3(0.32f, hip + 0.2f, 0.45f), layers::kGear);
  brush.transform().localScale = Vec3(game::Player::kBrushHolderScale);
  brush.AddComponent<platform::BoxCollider>(Vec3(0.12f, 0.12f, 0.32f));
  enemy.brush = &brush;
  enemy.brushRenderer = &AddLook(brush, Renderer::Shape::Box, Vec3(0.12f, 0.12f, 0.32f), Vec3(0),
                                 Color32{255, 255, 255, 255});

  Object& paint = Child(e, root, "paint", Vec3(0, -lift, 0.1f), layers::kDefault);
  enemy.paint = &paint.AddComponent<platform::PaintDecal>();
  enemy.paint->radius = r.kind.paintRadius;
  enemy.leftSplash = &AddSpray(e, root, "leftSplash", Vec3(-0.35f, 0.15f - lift, -0.2f),
                               platform::EulerDegrees(-160, 30, -90), Color32{255, 255, 255, 255}, 30.0f);
  enemy.rightSplash = &AddSpray(e, root, "rightSplash", Vec3(0.35f, 0.15f - lift, -0.2f),
                                platform::EulerDegrees(-160, -30, -90), Color32{255, 255, 255, 255}, 30.0f);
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
