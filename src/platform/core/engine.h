#pragma once
// The engine: owns the loaded scene (objects and components), runs the frame contract, and
// gives components the shared services (time, calls later, routines, input, random numbers,
// physics, navigation, rendering model, painting kit, settings, analytics, trace).
//
// One frame, in this order:
//   1. the host has set pointer input; RunFrame gets the frame's duration;
//   2. fixed steps: while the accumulator holds 0.02 s: every component's fixed step, then one
//      physics step with its trigger-begin reports;
//   3. every active component's per-frame step, then navigation agents move their objects;
//   4. due calls by name, routines and delayed destroys;
//   5. the painting kit stamps the decals and the colour readers notify;
//   6. pending destroys, then a pending scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace platform {

class PhysicsWorld;
class NavWorld;
class RenderWorld;
class PaintKit;
class Settings;
class Analytics;
class Trace;

/// One step of a scene's build, named for what it builds ("arena", "navigation"): a host that
/// must stay responsive runs each call as a task of its own.
struct SceneStep {
  std::string name;
  /// Builds the step's part; true when it is done, false when it has more to do in a later
  /// call (a bake in stages).
  std::function<bool(Engine&)> run;
};

/// How far a scene load has come: the step run next ("" once done) and the steps run so far.
struct SceneLoadProgress {
  std::string_view next;
  int done = 0;
  int total = 0;
};

/// A description of an object tree; copying it builds a fresh tree.
struct Template {
  std::string name;
  /// Builds the tree's objects and components at the top level and returns its root.
  std::function<Object&(Engine&)> build;
};

class Engine {
 public:
  /// Builds scene `buildIndex` into the (empty) engine.
  using SceneBuilder = std::function<void(Engine&, int buildIndex)>;
  /// The steps that build scene `buildIndex`, run in order into the (empty) engine.
  using SceneSteps = std::function<std::vector<SceneStep>(int buildIndex)>;

  explicit Engine(std::uint64_t seed = 0);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // --- Scenes ---------------------------------------------------------------------------
  /// Sets a builder that builds a scene in one step.
  void SetSceneBuilder(SceneBuilder builder);
  /// Sets a builder that builds a scene in named steps.
  void SetSceneSteps(SceneSteps steps) { steps_ = std::move(steps); }
  /// Unloads the current scene and loads `buildIndex` now (hosts and tests): BeginSceneLoad,
  /// then AdvanceSceneLoad until it is done.
  void LoadSceneNow(int buildIndex);
  /// Unloads the current scene and readies the steps that load `buildIndex`; no frame may run
  /// until AdvanceSceneLoad says the load is done. The scene it loads is the one LoadSceneNow
  /// loads, bit for bit.
  void BeginSceneLoad(int buildIndex);
  /// Runs the load's next step, or the next part of it (the builder's steps, then the
  /// components' creation steps and their first-enable steps); true once the scene is loaded.
  /// A step that throws ends the load.
  bool AdvanceSceneLoad();
  SceneLoadProgress sceneLoadProgress() const;
  /// Loads `buildIndex` at the end of the current frame (game code).
  void LoadScene(int buildIndex) { pendingLoad_ = buildIndex; }
  /// Scene loads so far in this run; the trace's match number.
  int sceneLoads() const { return sceneLoads_; }
  /// Runs every creation step not run yet, then every first-enable step due (scene builders
  /// that assemble a scene by hand call this at the end; LoadSceneNow does it itself).
  void FinishBuild();

  // --- Frames ---------------------------------------------------------------------------
  /// Runs one frame of `deltaSeconds`.
  void RunFrame(float deltaSeconds);

  // --- Objects --------------------------------------------------------------------------
  /// A new empty object, under `parent` or at the top level.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  /// Copies a template at its own placement; its creation steps run at once.
  Object& Instantiate(const Template& t);
  /// Copies a template at a world placement; its creation steps run at once.
  Object& Instantiate(const Template& t, Vec3 position, Quat rotation);
  /// Destroys `object` and its children at the end of this frame, or `delaySeconds` later.
  void Destroy(Object& object, float delaySeconds = 0.0f);
  /// Destroys one component at the end of this frame.
  void DestroyComponent(Component& component);
  /// The first live top-level-or-deeper object named `name`, in creation order.
  Object* Find(std::string_view name) const;
  /// Every live component, in scene order.
  const std::vector<Component*>& components() const { return components_; }
  /// Every live object, in creation order.
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  /// Grows whenever an object is re-parented or destroyed, or a scene unloads: what a cached
  /// walk along the hierarchy depends on.
  std::uint64_t treeVersion() const { return treeVersion_; }
  /// Grows with the tree version and whenever an object is activated, deactivated or moved to
  /// another layer, or a component is attached, enabled or disabled: what a cached activity
  /// look-up depends on.
  std::uint64_t activityVersion() const { return activityVersion_; }

  // --- Time and things that happen later ------------------------------------------------
  const Time& time() const { return time_; }
  /// Duration of the current frame, or of the fixed step inside one [seconds].
  float frameDelta() const { return time_.frameDelta; }
  /// Calls `target`'s method `name` after `delaySeconds` of game time.
  void CallLater(Component& target, std::string_view name, float delaySeconds);
  /// Starts a routine that `owner` runs (it dies with `owner`).
  void StartRoutine(Component& owner, Routine routine);
  /// Starts `owner`'s own published routine `name`.
  void StartRoutine(Component& owner, std::string_view name);
  Scheduler& scheduler() { return scheduler_; }

  // --- Services -------------------------------------------------------------------------
  Input& input() { return input_; }
  Random& random() { return random_; }
  Trace& trace() { return *trace_; }
  PhysicsWorld& physics() { return *physics_; }
  NavWorld& nav() { return *nav_; }
  RenderWorld& render() { return *render_; }
  PaintKit& paint() { return *paint_; }
  /// Settings and analytics belong to the host, which hands them in before the first load.
  void UseSettings(Settings& settings) { settings_ = &settings; }
  void UseAnalytics(Analytics& analytics) { analytics_ = &analytics; }
  Settings& settings();
  Analytics& analytics();

 private:
  friend class Object;
  friend class Component;
  struct Placement {
    Vec3 position;
    Quat rotation;
  };
  Object& Copy(const Template& t, const Placement* placement);
  void Register(Component& component);
  void RunCreationSteps(std::size_t first);
  void RunFirstEnableSteps();
  void RunFixedSteps(float deltaSeconds);
  void RunFrameSteps();
  void FlushDestroys();
  void DestroyNow(Object& object);
  void UnloadScene();
  void ResetSubsystems();
  void UpdateTraceClock();
  void NoteTreeChange() {
    ++treeVersion_;
    ++activityVersion_;
  }
  void NoteActivityChange() { ++activityVersion_; }

  SceneSteps steps_;
  // The load under way: its steps and the next one to run.
  std::vector<SceneStep> loadSteps_;
  std::size_t nextLoadStep_ = 0;
  int pendingLoad_ = -1;
  int sceneLoads_ = 0;
  int buildDepth_ = 0;
  bool buildingScene_ = false;
  std::uint64_t nextSerial_ = 0;
  // From 1, so that a look-up cached at 0 was never made.
  std::uint64_t treeVersion_ = 1;
  std::uint64_t activityVersion_ = 1;

  Time time_;
  double accumulator_ = 0.0;
  Scheduler scheduler_;
  Input input_;
  Random random_;
  std::unique_ptr<Trace> trace_;
  Settings* settings_ = nullptr;
  Analytics* analytics_ = nullptr;

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Component*> components_;
  std::vector<Component*> pendingCreate_;
  std::vector<Component*> pendingFirstEnable_;
  // The storage the next RunFirstEnableSteps builds its list of those still waiting in, so a
  // frame's two passes allocate nothing.
  std::vector<Component*> spareFirstEnable_;
  std::vector<Object*> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;

  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<NavWorld> nav_;
  std::unique_ptr<RenderWorld> render_;
  std::unique_ptr<PaintKit> paint_;
};

}  // namespace platform
