/*
 * Runs a scene's life from load through frames to unload. A load tears the old scene down,
 * rebuilds the subsystems and queues steps that AdvanceSceneLoad works through; frames are refused
 * until they are done. Objects own their components, while components_ and the pending lists hold
 * bare pointers, so those lists are purged before any object is freed. Destroy and
 * DestroyComponent only queue: removal waits for FlushDestroys at the end of the frame, so the
 * step loops can walk components_ by index while component code adds to it.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/trace.h"
#include "platform/nav/nav_world.h"
#include "platform/paint/paint_kit.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_world.h"

namespace platform {

namespace {
// Frame durations are floats summed in double; a frame that brings the accumulator to a hair
// under 0.02 s still owes its fixed step.
constexpr double kStepSlack = 1e-7;
}  // namespace

Engine::Engine(std::uint64_t seed) : random_(seed), trace_(std::make_unique<Trace>()) { ResetSubsystems(); }

// The unload runs in the destructor's body, while the subsystems still exist, so OnDetached can
// reach them.
Engine::~Engine() { UnloadScene(); }

Settings& Engine::settings() {
  if (!settings_) throw std::logic_error("the host handed the engine no settings");
  return *settings_;
}

Analytics& Engine::analytics() {
  if (!analytics_) throw std::logic_error("the host handed the engine no analytics");
  return *analytics_;
}

// --- Scenes --------------------------------------------------------------------------------

void Engine::ResetSubsystems() {
  // All the old subsystems go before a new one is made; assigning over a live pointer would build
  // the new one while the old still existed.
  paint_.reset();
  nav_.reset();
  render_.reset();
  physics_.reset();
  physics_ = std::make_unique<PhysicsWorld>(*this);
  render_ = std::make_unique<RenderWorld>(*this);
  nav_ = std::make_unique<NavWorld>(*this);
  paint_ = std::make_unique<PaintKit>(*this);
}

void Engine::UnloadScene() {
  NoteTreeChange();
  scheduler_.Clear();
  // Children first, newest first: nothing outlives what it refers to.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    // OnDetached runs on the live components before any memory is released, and the destroyed flag
    // keeps it from running twice.
    for (auto& c : (*it)->components_) {
      if (!c->destroyed_) c->OnDetached();
      c->destroyed_ = true;
    }
    (*it)->destroyed_ = true;
  }
  // The bare pointers go before their targets. The objects are then popped one at a time from the
  // back, since clear() promises no order of destruction.
  components_.clear();
  pendingCreate_.clear();
  pendingFirstEnable_.clear();
  pendingDestroy_.clear();
  pendingComponentDestroy_.clear();
  while (!objects_.empty()) objects_.pop_back();
}

void Engine::SetSceneBuilder(SceneBuilder builder) {
  steps_ = [builder = std::move(builder)](int buildIndex) {
    return std::vector<SceneStep>{{"scene", [builder, buildIndex](Engine& e) {
                                     builder(e, buildIndex);
                                     return true;
                                   }}};
  };
}

void Engine::LoadSceneNow(int buildIndex) {
  BeginSceneLoad(buildIndex);
  while (!AdvanceSceneLoad()) {
  }
}

void Engine::BeginSceneLoad(int buildIndex) {
  if (!steps_) throw std::logic_error("no scene builder is set");
  loadSteps_.clear();
  nextLoadStep_ = 0;
  UnloadScene();
  ResetSubsystems();
  // A load asked for earlier is dropped here, otherwise RunFrame would load again at the end of
  // the next frame.
  pendingLoad_ = -1;
  ++sceneLoads_;
  time_ = Time{};
  accumulator_ = 0.0;
  UpdateTraceClock();
  std::vector<SceneStep> steps = steps_(buildIndex);
  // The builder's objects are all there before any of their components' creation steps runs.
  for (SceneStep& step : steps) {
    // buildingScene_ is up only while a builder step runs, and makes Register and Copy queue
    // creation. The two steps appended below are not wrapped, so components attached by an
    // OnCreate are created at once.
    step.run = [run = std::move(step.run)](Engine& e) {
      e.buildingScene_ = true;
      const bool done = run(e);
      e.buildingScene_ = false;
      return done;
    };
  }
  steps.push_back({"creation", [](Engine& e) {
                     e.RunCreationSteps(0);
                     return true;
                   }});
  steps.push_back({"first enable", [](Engine& e) {
                     e.RunFirstEnableSteps();
                     return true;
                   }});
  loadSteps_ = std::move(steps);
}

bool Engine::AdvanceSceneLoad() {
  if (nextLoadStep_ >= loadSteps_.size()) return true;
  try {
    if (!loadSteps_[nextLoadStep_].run(*this)) return false;
  } catch (...) {
    // A throwing step skips the line that lowers the flag, so it is lowered here; with the steps
    // emptied, the load is over.
    buildingScene_ = false;
    loadSteps_.clear();
    nextLoadStep_ = 0;
    throw;
  }
  // The call that finishes the last step already returns true. With SetSceneBuilder there are 3
  // steps, so two calls return false and the third true.
  return ++nextLoadStep_ >= loadSteps_.size();
}

SceneLoadProgress Engine::sceneLoadProgress() const {
  SceneLoadProgress p;
  p.total = static_cast<int>(loadSteps_.size());
  p.done = static_cast<int>(nextLoadStep_);
  // The view points into loadSteps_, so it lasts only until the steps are cleared or replaced.
  if (nextLoadStep_ < loadSteps_.size()) p.next = loadSteps_[nextLoadStep_].name;
  return p;
}

void Engine::FinishBuild() {
  RunCreationSteps(0);
  RunFirstEnableSteps();
}

// --- Objects -------------------------------------------------------------------------------

Object& Engine::CreateObject(std::string name, Object* parent) {
  objects_.push_back(std::make_unique<Object>(*this, std::move(name), nextSerial_++));
  Object& object = *objects_.back();
  if (parent) object.SetParent(parent, false);
  return object;
}

void Engine::Register(Component& component) {
  // OnAttached comes before OnCreate on both paths. The first enable is queued either way: at the
  // earliest, a component attached in a fixed step gets it later in the same frame, one attached
  // in OnFrame in the next.
  components_.push_back(&component);
  pendingFirstEnable_.push_back(&component);
  component.OnAttached();
  if (buildDepth_ > 0 || buildingScene_) {
    pendingCreate_.push_back(&component);
  } else {
    // Added at run time (a body given to a loose brush): it is created on the spot.
    component.created_ = true;
    component.OnCreate();
  }
}

Object& Engine::Instantiate(const Template& t) { return Copy(t, nullptr); }

Object& Engine::Instantiate(const Template& t, Vec3 position, Quat rotation) {
  const Placement placement{position, rotation};
  return Copy(t, &placement);
}

Object& Engine::Copy(const Template& t, const Placement* placement) {
  // This copy's creation steps start at the queue's present end. With 5 waiting, a copy that adds
  // two components and then copies an inner template with one fills slots 5 to 7; the inner copy
  // finds buildDepth_ still at 1 and leaves its slot to the outer one.
  const std::size_t firstNew = pendingCreate_.size();
  ++buildDepth_;
  Object* root = nullptr;
  try {
    root = &t.build(*this);
  } catch (...) {
    --buildDepth_;
    throw;
  }
  --buildDepth_;
  // The root is placed before the creation steps, so OnCreate sees the final position.
  if (placement) {
    root->transform().SetPosition(placement->position);
    root->transform().SetRotation(placement->rotation);
  }
  // The copy's creation steps run once its whole tree is wired, except while a scene is being
  // built: then they take their turn in scene order with everything else.
  if (buildDepth_ == 0 && !buildingScene_) RunCreationSteps(firstNew);
  return *root;
}

void Engine::Destroy(Object& object, float delaySeconds) {
  if (object.destroyed_) return;
  if (delaySeconds > 0.0f) {
    scheduler_.DestroyAt(object, time_.now + delaySeconds);
    return;
  }
  if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &object) == pendingDestroy_.end())
    pendingDestroy_.push_back(&object);
}

void Engine::DestroyComponent(Component& component) {
  if (std::find(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end(), &component) ==
      pendingComponentDestroy_.end())
    pendingComponentDestroy_.push_back(&component);
}

Object* Engine::Find(std::string_view name) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->name() == name) return o.get();
  return nullptr;
}

void Engine::DestroyNow(Object& object) {
  if (object.destroyed_) return;
  NoteTreeChange();
  while (!object.children_.empty()) DestroyNow(*object.children_.back());
  for (auto& c : object.components_) {
    if (c->destroyed_) continue;
    c->OnDetached();
    c->destroyed_ = true;
    scheduler_.Forget(*c);
  }
  scheduler_.Forget(object);
  object.destroyed_ = true;
  // This shortens the parent's children_, which is what ends the loop over children in the
  // parent's own DestroyNow. Nothing is freed here.
  if (object.parent_) object.parent_->DetachChild(&object);
  object.parent_ = nullptr;
}

void Engine::FlushDestroys() {
  if (pendingDestroy_.empty() && pendingComponentDestroy_.empty()) return;
  for (Component* c : pendingComponentDestroy_) {
    if (c->destroyed_) continue;
    NoteActivityChange();
    c->OnDetached();
    c->destroyed_ = true;
    scheduler_.Forget(*c);
  }
  pendingComponentDestroy_.clear();
  std::vector<Object*> doomed;
  doomed.swap(pendingDestroy_);
  for (Object* o : doomed) DestroyNow(*o);

  auto dead = [](Component* c) { return c->destroyed_; };
  // These lists are purged by reading destroyed_ through bare pointers, so this has to come before
  // the owners below free the components.
  std::erase_if(components_, dead);
  std::erase_if(pendingCreate_, dead);
  std::erase_if(pendingFirstEnable_, dead);
  for (auto& o : objects_) {
    if (o->destroyed_) continue;
    std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
  }
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->destroyed_; });
}

// --- Frames --------------------------------------------------------------------------------

void Engine::RunCreationSteps(std::size_t first) {
  // Creation steps may copy templates, whose components join the end of the queue and are
  // created by that copy itself.
  for (std::size_t i = first; i < pendingCreate_.size(); ++i) {
    Component* c = pendingCreate_[i];
    if (c->created_ || c->destroyed_) continue;
    c->created_ = true;
    c->OnCreate();
  }
  // Only a pass over the whole queue clears it. A copy made inside an OnCreate starts at 1 or
  // more, because the queue still holds the component being created, so it cannot empty the queue
  // under the outer loop, which skips the copy's entries by their created_ flag.
  if (first == 0) pendingCreate_.clear();
}

void Engine::RunFirstEnableSteps() {
  // A component waits here until its object is active and it is enabled.
  std::vector<Component*> waiting;
  waiting.swap(spareFirstEnable_);
  waiting.clear();
  for (std::size_t i = 0; i < pendingFirstEnable_.size(); ++i) {
    Component* c = pendingFirstEnable_[i];
    if (c->destroyed_ || c->firstEnabled_) continue;
    if (!c->created_ || !c->IsActiveAndEnabled()) {
      waiting.push_back(c);
      continue;
    }
    c->firstEnabled_ = true;
    c->OnFirstEnable();
  }
  pendingFirstEnable_.swap(waiting);
  waiting.clear();
  spareFirstEnable_.swap(waiting);
}

void Engine::RunFixedSteps(float deltaSeconds) {
  accumulator_ += deltaSeconds;
  // A delta of 0.05 runs two steps and leaves about 0.01 for the next frame. A step taken thanks
  // to the slack leaves the accumulator a hair below zero, so the borrowed time is paid back
  // later.
  while (accumulator_ + kStepSlack >= Time::kFixedStep) {
    accumulator_ -= Time::kFixedStep;
    const float frameDelta = time_.frameDelta;
    // Component code reads frameDelta() in fixed and per-frame steps alike, so it is swapped for
    // the step's length and put back afterwards.
    time_.frameDelta = Time::kFixedStep;
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
      Component* c = components_[i];
      if (c->firstEnabled_ && c->IsActiveAndEnabled()) c->OnFixedStep();
    }
    physics_->Step(Time::kFixedStep);
    time_.frameDelta = frameDelta;
  }
}

void Engine::RunFrameSteps() {
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c->firstEnabled_ && c->IsActiveAndEnabled()) c->OnFrame();
  }
}

void Engine::UpdateTraceClock() { trace_->SetClock(sceneLoads_, time_.frame, time_.now); }

void Engine::RunFrame(float deltaSeconds) {
  if (nextLoadStep_ < loadSteps_.size()) throw std::logic_error("a frame ran before the scene finished loading");
  time_.frameDelta = deltaSeconds;
  time_.now += deltaSeconds;
  UpdateTraceClock();
  RunFirstEnableSteps();
  RunFixedSteps(deltaSeconds);
  // Catches components that the fixed steps attached or activated, so that they can take part in
  // this frame's OnFrame.
  RunFirstEnableSteps();
  RunFrameSteps();
  nav_->Update(deltaSeconds);
  scheduler_.RunDue(time_.now);
  paint_->Update();
  FlushDestroys();
  // Counted before the load, which resets time_; the other order would start the new scene one
  // frame ahead.
  ++time_.frame;
  if (pendingLoad_ >= 0) LoadSceneNow(pendingLoad_);
}

void Engine::CallLater(Component& target, std::string_view name, float delaySeconds) {
  scheduler_.CallAt(target, std::string(name), time_.now + std::max(0.0f, delaySeconds));
}

void Engine::StartRoutine(Component& owner, Routine routine) {
  scheduler_.Start(owner, std::move(routine), time_.now);
}

void Engine::StartRoutine(Component& owner, std::string_view name) {
  StartRoutine(owner, owner.MakeRoutine(name));
}

}  // namespace platform
