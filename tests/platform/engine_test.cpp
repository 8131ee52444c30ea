// The frame contract: creation and first-enable order, fixed steps, calls by name, routines,
// deferred destroys, template copies and scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace {

using platform::Component;
using platform::Engine;
using platform::Object;
using platform::Routine;
using platform::WaitSeconds;

// Points at the log of the fixture of the running test. SetUp sets it and TearDown clears it, and
// Log uses it without a check, so a component may log only between those two calls.
std::vector<std::string>* gLog = nullptr;
void Log(std::string line) { gLog->push_back(std::move(line)); }

// A component that writes its steps into one shared log, each line led by its tag, so that a
// single vector comparison shows the order across several objects. Frames and fixed steps are
// counted instead of logged, which keeps long runs out of the log.
class Recorder : public Component {
 public:
  // The names given here are the ones CallLater and StartRoutine look up, so they must match the
  // strings in the tests. Both lambdas hold this and run later, when engine() can supply the frame
  // number.
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {
    PublishMethod("Ping", [this] { Log(tag_ + ".Ping@" + std::to_string(engine().time().frame)); });
    PublishRoutine("Tick", [this] { return Tick(); });
  }
  void OnCreate() override { Log(tag_ + ".create"); }
  void OnFirstEnable() override { Log(tag_ + ".enable"); }
  void OnFrame() override { ++frames; }
  void OnFixedStep() override { ++fixedSteps; }
  // A coroutine that logs on both sides of a wait. The second line carries the frame number, so a
  // test sees both that it resumed and when.
  Routine Tick() {
    Log(tag_ + ".tick0");
    co_await WaitSeconds(0.1f);
    Log(tag_ + ".tick1@" + std::to_string(engine().time().frame));
  }
  int frames = 0;
  int fixedSteps = 0;

 private:
  std::string tag_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  // Replaces the scene with whatever build creates. The builder keeps its own copy of build
  // because the engine holds on to it after Load returns. The tests' lambdas capture locals by
  // reference, which works because LoadSceneNow runs them before it returns.
  void Load(std::function<void(Engine&)> build) {
    engine.SetSceneBuilder([build](Engine& e, int) { build(e); });
    engine.LoadSceneNow(0);
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine.RunFrame(dt);
  }
  std::vector<std::string> log;
  Engine engine{1};
};

TEST_F(EngineTest, CreationStepsRunInSceneOrderBeforeAnyFirstEnable) {
  Load([](Engine& e) {
    e.CreateObject("screens").AddComponent<Recorder>("a");
    e.CreateObject("match").AddComponent<Recorder>("b");
  });
  // Both creation lines come before the first enable line. Running each object through both steps
  // in turn would give a.create, a.enable, b.create, b.enable.
  EXPECT_EQ(log, (std::vector<std::string>{"a.create", "b.create", "a.enable", "b.enable"}));
}

TEST_F(EngineTest, AnInactiveObjectWaitsForItsFirstEnableUntilActivated) {
  Object* panel = nullptr;
  Recorder* r = nullptr;
  Load([&](Engine& e) {
    panel = &e.CreateObject("panel");
    // The object is switched off before the component is added, so the component never sees an
    // active object during the load. Its creation step still runs, and only the first enable and
    // the frames wait.
    panel->SetActive(false);
    r = &panel->AddComponent<Recorder>("p");
  });
  Frames(2);
  EXPECT_EQ(r->frames, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"p.create"}));
  panel->SetActive(true);
  // A single frame after activation is enough for both the first enable and the first OnFrame, so
  // the counter reads 1 and not 0.
  Frames(1);
  EXPECT_EQ(log.back(), "p.enable");
  EXPECT_EQ(r->frames, 1);
}

TEST_F(EngineTest, FixedStepsFollowGameTimeWhateverTheFrameRate) {
  struct Case {
    float dt;
    int frames;
    int fixedSteps;
  };
  // Each case covers one second of game time, which holds 50 fixed steps of 0.02 s. At 1/60 s
  // there are fewer steps than frames, so some frames run none; at 0.05 s a frame is worth 2.5
  // steps, so the remainder has to carry over to the next frame for 20 frames to give 50.
  for (const Case& c : {Case{1.0f / 60, 60, 50}, Case{1.0f / 30, 30, 50}, Case{0.02f, 50, 50},
                        Case{0.05f, 20, 50}}) {
    Recorder* r = nullptr;
    // A fresh scene for each case gives a new Recorder, so both counters start from zero.
    Load([&](Engine& e) { r = &e.CreateObject("o").AddComponent<Recorder>("r"); });
    Frames(c.frames, c.dt);
    EXPECT_EQ(r->fixedSteps, c.fixedSteps) << "dt " << c.dt;
    EXPECT_EQ(r->frames, c.frames);
  }
}

TEST_F(EngineTest, CallsByNameRunAfterTheirDelayInTheOrderTheyComeDue) {
  Recorder *a = nullptr, *b = nullptr;
  Load([&](Engine& e) {
    a = &e.CreateObject("a").AddComponent<Recorder>("a");
    b = &e.CreateObject("b").AddComponent<Recorder>("b");
  });
  // Drops the creation and enable lines of the load, so that the comparison below sees the calls
  // alone.
  log.clear();
  // b is queued before a with the same delay, against their creation order. The expected log has b
  // first at frame 29, so calls due together run in the order they were asked for. The 0.1 s call
  // is queued last and still runs first.
  engine.CallLater(*b, "Ping", 0.5f);
  engine.CallLater(*a, "Ping", 0.5f);
  engine.CallLater(*a, "Ping", 0.1f);
  Frames(60);
  // 0.1 s at 60 fps comes due in frame 5, 0.5 s in frame 29: the clock includes each frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Ping@5", "b.Ping@29", "a.Ping@29"}));
  // An unpublished name is refused by CallLater itself, not a second later when the call would
  // come due.
  EXPECT_THROW(engine.CallLater(*a, "Nope", 1.0f), std::logic_error);
}

TEST_F(EngineTest, ARoutineRunsToItsFirstWaitAtOnceAndResumesAfterIt) {
  Recorder* r = nullptr;
  Load([&](Engine& e) { r = &e.CreateObject("o").AddComponent<Recorder>("r"); });
  log.clear();
  engine.StartRoutine(*r, "Tick");
  // No frame has run yet, so this line can only come from StartRoutine running the routine up to
  // its co_await.
  EXPECT_EQ(log, (std::vector<std::string>{"r.tick0"}));
  Frames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"r.tick0", "r.tick1@5"}));
  // A routine that has run to its end must leave no entry behind in the scheduler.
  EXPECT_EQ(engine.scheduler().PendingCount(), 0u);
}

TEST_F(EngineTest, DestroyingAnObjectEndsItsRoutinesCallsAndChildrenAtTheEndOfTheFrame) {
  Object* parent = nullptr;
  Recorder *r = nullptr, *child = nullptr;
  Load([&](Engine& e) {
    parent = &e.CreateObject("parent");
    r = &parent->AddComponent<Recorder>("r");
    child = &e.CreateObject("child", parent).AddComponent<Recorder>("c");
  });
  engine.StartRoutine(*r, "Tick");
  engine.CallLater(*child, "Ping", 0.05f);
  // One frame is about 0.017 s, while the routine waits 0.1 s and the call 0.05 s. The destroy
  // therefore takes effect before either comes due, and only the parent is named, so the child has
  // to go along with it.
  engine.Destroy(*parent);
  EXPECT_NE(engine.Find("child"), nullptr) << "destroy waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(engine.Find("parent"), nullptr);
  EXPECT_EQ(engine.Find("child"), nullptr);
  log.clear();
  // Thirty frames are 0.5 s, well past both due times. A routine or call that outlived its object
  // would have logged by now.
  Frames(30);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine.scheduler().PendingCount(), 0u);
}

TEST_F(EngineTest, ADelayedDestroyHappensAfterItsDelay) {
  Load([](Engine& e) { e.CreateObject("splash"); });
  engine.Destroy(*engine.Find("splash"), 0.65f);
  Frames(38);  // 38 frames of 1/60 s: 0.633 s
  EXPECT_NE(engine.Find("splash"), nullptr);
  // The delay of 0.65 s is 39 frames of 1/60 s, so this frame is the one that reaches it.
  Frames(1);
  EXPECT_EQ(engine.Find("splash"), nullptr);
}

TEST_F(EngineTest, ATemplateCopyIsAFreshTreeCreatedAtOnce) {
  // The template holds a function that builds a tree and returns its root. Instantiate places that
  // root, and the child follows through its parent.
  platform::Template rival{"rival", [](Engine& e) -> Object& {
                             Object& root = e.CreateObject("rival");
                             e.CreateObject("brush", &root).AddComponent<Recorder>("copy");
                             return root;
                           }};
  // An empty scene keeps the log empty, so every line below comes from the copies.
  Load([](Engine&) {});
  Object& first = engine.Instantiate(rival, {1, 0, 2}, platform::IdentityRotation());
  Object& second = engine.Instantiate(rival);
  EXPECT_NE(&first, &second);
  // The children are compared as well as the roots, since two roots sharing one child would not be
  // separate copies.
  EXPECT_NE(first.children()[0], second.children()[0]);
  EXPECT_EQ(first.transform().Position(), platform::Vec3(1, 0, 2));
  EXPECT_EQ(second.transform().Position(), platform::Vec3(0, 0, 0));
  // Both creation lines are there before a frame has run, and no enable line is: a copy made after
  // the load gets its creation step inside Instantiate and its first enable in the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"copy.create", "copy.create"}));
  Frames(1);
  EXPECT_EQ(log.back(), "copy.enable");
}

TEST_F(EngineTest, ASceneLoadHappensAtTheEndOfTheFrameAndStartsTimeAfresh) {
  int builds = 0;
  engine.SetSceneBuilder([&](Engine& e, int) {
    ++builds;
    e.CreateObject("o").AddComponent<Recorder>("r");
  });
  engine.LoadSceneNow(0);
  Frames(10);
  Object* before = engine.Find("o");
  // This only files a request. The old object is still found on the next line, and the builder
  // runs again when the coming frame ends.
  engine.LoadScene(0);
  EXPECT_EQ(engine.Find("o"), before);
  Frames(1);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine.sceneLoads(), 2);
  // Ten frames had run in the first scene and one more carried the load, yet the clock reads zero:
  // the load comes after that frame has been counted.
  EXPECT_EQ(engine.time().frame, 0);
  EXPECT_EQ(engine.time().now, 0.0);
}

// A scene in two named steps: the steps run one a call, in order, the objects of every step
// before any component's creation step, as a load in one go runs them.
TEST_F(EngineTest, ASceneLoadedStepByStepRunsItsStepsInOrderAndThenTheComponentsSteps) {
  // The function returns the list of steps for a load. A step returns true when it is finished and
  // false to be called again, which lets one long step spread over several calls.
  engine.SetSceneSteps([](int) {
    return std::vector<platform::SceneStep>{
        {"screens", [](Engine& e) {
           e.CreateObject("screens").AddComponent<Recorder>("a");
           return true;
         }},
        {"arena", [calls = 0](Engine& e) mutable {
           // Two calls: the second builds the object.
           if (++calls < 2) return false;
           e.CreateObject("arena").AddComponent<Recorder>("b");
           return true;
         }},
    };
  });
  engine.BeginSceneLoad(0);
  std::vector<std::string> steps;
  // Progress is read before each advance, so steps lists what every call was about to do. The
  // total is 4 because the two named steps are followed by the creation and first enable passes.
  // There are five calls, since the arena step returns false once and is listed twice at 1/4. The
  // last call returns true itself; no extra call is needed to learn that the load is over.
  for (;;) {
    const platform::SceneLoadProgress p = engine.sceneLoadProgress();
    steps.push_back(std::string(p.next) + " " + std::to_string(p.done) + "/" + std::to_string(p.total));
    log.push_back("-");
    if (engine.AdvanceSceneLoad()) break;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"screens 0/4", "arena 1/4", "arena 1/4", "creation 2/4",
                                             "first enable 3/4"}));
  // Each dash marks one call. The first three calls build objects without a creation line, the
  // fourth runs both creation steps and the fifth both first enables.
  EXPECT_EQ(log, (std::vector<std::string>{"-", "-", "-", "-", "a.create", "b.create", "-", "a.enable", "b.enable"}));
  EXPECT_EQ(engine.sceneLoadProgress().next, "");
  EXPECT_EQ(engine.sceneLoads(), 1);
  Frames(1);
}

TEST_F(EngineTest, NoFrameRunsWhileASceneIsHalfLoaded) {
  engine.SetSceneBuilder([](Engine& e, int) { e.CreateObject("o").AddComponent<Recorder>("r"); });
  engine.BeginSceneLoad(0);
  // A plain builder can be advanced in pieces too: one call does not finish the load, which leaves
  // the engine half loaded for the next check.
  EXPECT_TRUE(engine.AdvanceSceneLoad() == false);
  EXPECT_THROW(engine.RunFrame(1.0f / 60.0f), std::logic_error);
  // The loop has no body because the condition does the work and turns true on the call that
  // completes the load.
  while (!engine.AdvanceSceneLoad()) {
  }
  EXPECT_NO_THROW(engine.RunFrame(1.0f / 60.0f));
}

// A step that throws ends the load there: the error reaches the host, the later steps never run
// and a new load starts afresh.
TEST_F(EngineTest, AStepThatFailsEndsTheLoadAndALaterLoadStartsAfresh) {
  // Captured by reference, so the same step fails in the first load and passes in the second.
  bool fail = true;
  engine.SetSceneSteps([&](int) {
    return std::vector<platform::SceneStep>{
        {"screens", [](Engine& e) {
           e.CreateObject("screens").AddComponent<Recorder>("a");
           return true;
         }},
        {"navigation", [&](Engine&) {
           if (fail) throw std::runtime_error("no mesh");
           return true;
         }},
    };
  });
  engine.BeginSceneLoad(0);
  EXPECT_FALSE(engine.AdvanceSceneLoad());
  EXPECT_THROW(engine.AdvanceSceneLoad(), std::runtime_error);
  // The first step had already built its object, but the creation pass comes after all steps and
  // was never reached.
  EXPECT_EQ(log, std::vector<std::string>{});
  // With the failed load dropped, there is nothing left to advance and the answer is true at once.
  EXPECT_TRUE(engine.AdvanceSceneLoad());
  fail = false;
  engine.LoadSceneNow(0);
  EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.enable"}));
  // The failed load counts as well as the one that succeeded.
  EXPECT_EQ(engine.sceneLoads(), 2);
}

TEST_F(EngineTest, TransformsComposeThroughParents) {
  Object* child = nullptr;
  Load([&](Engine& e) {
    Object& parent = e.CreateObject("parent");
    parent.transform().localPosition = {10, 0, 0};
    parent.transform().localRotation = platform::EulerDegrees(0, 90, 0);
    parent.transform().localScale = platform::Vec3(2.0f);
    child = &e.CreateObject("child", &parent);
    child->transform().localPosition = {0, 0, 1};
  });
  const platform::Vec3 p = child->transform().Position();
  // The child's local point (0, 0, 1) is doubled by the parent's scale to (0, 0, 2), turned 90
  // degrees about y to (2, 0, 0) and moved by 10 to (12, 0, 0). Another order of the three would
  // give a different x.
  EXPECT_NEAR(p.x, 12.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  const platform::Vec3 f = child->transform().Forward();
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);
  // With true as its second argument SetParent keeps the world placement, so the position stays at
  // 12 and the parent's scale of 2 moves into the child's own local scale.
  child->SetParent(nullptr, true);
  EXPECT_NEAR(child->transform().Position().x, 12.0f, 1e-5f);
  EXPECT_NEAR(child->transform().localScale.x, 2.0f, 1e-5f);
}

// Activity is remembered per object until anything it depends on changes; after any change the
// remembered answer must be the one a plain walk up the parents gives.
TEST_F(EngineTest, RememberedActivityFollowsEveryChangeOfTheHierarchy) {
  // tree and parts share their index: parts[i] is the first component on tree[i]. The start is two
  // chains, root over arm over hand and loose over pocket.
  std::vector<Object*> tree;
  std::vector<Recorder*> parts;
  Load([&](Engine& e) {
    Object& root = e.CreateObject("root");
    Object& arm = e.CreateObject("arm", &root);
    Object& hand = e.CreateObject("hand", &arm);
    Object& loose = e.CreateObject("loose");
    Object& pocket = e.CreateObject("pocket", &loose);
    tree = {&root, &arm, &hand, &loose, &pocket};
    for (Object* o : tree) parts.push_back(&o->AddComponent<Recorder>(o->name()));
  });
  // Compares the remembered activity of every object, and the state of every component, with a
  // fresh walk up the parents. An ASSERT in here leaves only this lambda, which is why the loop
  // below asks HasFatalFailure.
  const auto agree = [&](const std::string& after) {
    for (const auto& o : engine.objects()) {
      ASSERT_EQ(o->ActiveInHierarchy(), o->ActiveAlongParents()) << o->name() << " after " << after;
      for (const auto& c : o->components())
        EXPECT_EQ(c->IsActiveAndEnabled(),
                  c->enabled() && !c->IsDestroyed() && o->ActiveAlongParents())
            << o->name() << " after " << after;
    }
  };
  struct Step {
    const char* name;
    std::function<void(int, int)> make;  // two picks among the five objects
  };
  const Step steps[] = {
      {"a toggle", [&](int a, int) { tree[a]->SetActive(!tree[a]->activeSelf()); }},
      {"a re-parenting",
       [&](int a, int b) {
         // Walks from the new parent to the top and looks for the object being moved. With a as
         // root and b as hand the walk meets root, so root goes to the top level instead of
         // closing a cycle. Picking the same object twice is caught the same way, on the first
         // step.
         bool below = false;  // an object never goes under its own descendant
         for (Object* p = tree[b]; p; p = p->parent()) below = below || p == tree[a];
         tree[a]->SetParent(below ? nullptr : tree[b]);
       }},
      {"a move to the top", [&](int a, int) { tree[a]->SetParent(nullptr); }},
      {"a component toggle", [&](int a, int) { parts[a]->SetEnabled(!parts[a]->enabled()); }},
      {"a component added", [&](int a, int) { tree[a]->AddComponent<Recorder>("extra"); }},
      {"a frame", [&](int, int) { Frames(1); }},
  };
  agree("the load");
  // A fixed seed repeats the same draws in each run, so a failure can be met again.
  platform::Random pick(11);
  for (int i = 0; i < 400; ++i) {
    // The upper bound of an integer Range is left out, so this gives 0 to 5, one for each entry in
    // steps. A new kind of step needs this bound raised with it.
    const Step& step = steps[pick.Range(0, 6)];
    step.make(pick.Range(0, 5), pick.Range(0, 5));
    agree(step.name);
    if (HasFatalFailure()) return;
  }
  // Destroying a parent takes its children; what is left still agrees.
  engine.Destroy(*tree[0]);
  // Both destroys wait for the end of the frame, so parts[3] can still be named here even if the
  // random steps have hung its object below tree[0].
  engine.DestroyComponent(*parts[3]);
  Frames(1);
  agree("destroys");
}

TEST(RandomTest, RangesStayInsideTheirBoundsAndReachBothEnds) {
  platform::Random random(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    // Integer ranges leave out the upper bound and give 8 to 11, while the float range below may
    // return its upper bound. The flags show that both 8 and 11 really come up.
    const int v = random.Range(8, 12);
    ASSERT_GE(v, 8);
    ASSERT_LT(v, 12);
    sawLow |= v == 8;
    sawHigh |= v == 11;
    const float f = random.Range(-2.0f, 2.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty integer range returns its lower bound.
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(0.0f, 0.0f), 0.0f);
  platform::Random a(42), b(42);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(), b.Next());
}

}  // namespace
