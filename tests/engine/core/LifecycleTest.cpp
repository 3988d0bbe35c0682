// Life-cycle order, deferred destruction and safe references on small worlds built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

// Records every life-cycle hook as a "label.Hook" string in one shared list, and compares that
// list with the expected order after frames, spawns, switches and destroys. Recorder writes the
// entries, and the other components provoke special cases such as a spawn or an exception in the
// middle of an update pass. The list is global, so the fixture empties it before each test, and
// tests clear it again to look at one stretch alone. Frame(0) is used where physics steps would
// add noise, as no time passes in it. Lookups and safe references are tested on the same kind of
// small world.
std::vector<std::string> g_calls;

// Awake and OnEnable run inside AddComponent on an active entity, before the caller can set a
// label, so those two entries carry the default "r" there.
class Recorder : public Component {
 public:
  std::string label = "r";
  static void Reflect(TypeBuilder<Recorder>& t) { t.field("label", &Recorder::label); }

 protected:
  void Awake() override { g_calls.push_back(label + ".Awake"); }
  void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
  void Start() override { g_calls.push_back(label + ".Start"); }
  void Update() override { g_calls.push_back(label + ".Update"); }
  void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
  void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
  void OnDisable() override { g_calls.push_back(label + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

// Spawns a Recorder and notes what it saw right after the spawn call returned.
class Spawner : public Component {
 public:
  std::vector<std::string> seenAfterSpawn;

 protected:
  void Update() override {
    // Spawns once; later frames must not add more children to the recorded calls.
    if (done_) return;
    done_ = true;
    auto* e = World::Current().CreateEntity("child");
    auto* r = e->AddComponent<Recorder>();
    (void)r;
    // A copy taken while Update is still running, so it holds just what the spawn itself set off.
    seenAfterSpawn = g_calls;
  }
  bool done_ = false;
};

class Thrower : public Component {
 public:
  int updates = 0;

 protected:
  void Update() override {
    // Counted before the throw, so the number shows how often the hook was entered.
    ++updates;
    Ref<Entity> missing;
    missing->name = "never";  // throws MissingReferenceError: aborts this callback only
  }
};

// Keeps the entries that begin with the prefix, in call order; rfind with position 0 matches at
// the start of the string and nowhere else.
std::vector<std::string> Filter(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& c : g_calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  SceneFixture f;
};

}  // namespace

TEST_F(LifecycleTest, HooksRunInFrameOrderAndStartWaitsForTheFirstFrame) {
  auto* r = f.Create("a")->AddComponent<Recorder>();
  // Both hooks have run by the time AddComponent returns; Start has not.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  f.world.Frame(0.02f);  // exactly one physics step
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
  g_calls.clear();
  f.world.Destroy(&r->entity());
  EXPECT_TRUE(g_calls.empty()) << "destroy is deferred to the end of the frame";
  // A frame of no length still reaches the destruction at its end.
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}))
      << "an entity marked for destruction gets no further frame callbacks";
}

TEST_F(LifecycleTest, SpawnRunsAwakeInsideTheCallAndDefersStartToTheNextFrame) {
  auto* s = f.Create("spawner")->AddComponent<Spawner>();
  f.world.Frame(0.0f);
  EXPECT_EQ(s->seenAfterSpawn, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  EXPECT_EQ(Filter("r.Update").size(), 0u) << "an entity spawned during Update does not update in that pass";
  f.world.Frame(0.0f);
  // The list covers both frames. FixedUpdate is absent because neither frame lets any time pass.
  EXPECT_EQ(Filter("r."), (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentKeepsStateButGetsNoCallbacks) {
  auto* r = f.Create()->AddComponent<Recorder>();
  // Gets Start out of the way, so that its absence after re-enabling means something.
  f.Step();
  g_calls.clear();
  r->SetEnabled(false);
  f.Step(3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable"}));
  g_calls.clear();
  r->SetEnabled(true);
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnEnable", "r.Update", "r.LateUpdate"})) << "Start runs once only";
}

TEST_F(LifecycleTest, InactiveEntityDefersAwakeUntilActivation) {
  Entity* parent = f.Create("parent");
  // The order matters: the parent is switched off and the child placed under it before the
  // component is added. On an active child Awake would run at once.
  parent->SetActive(false);
  Entity* child = f.Create("child");
  child->transform().SetParent(&parent->transform());
  child->AddComponent<Recorder>();
  f.Step();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  // The child's own active flag was never changed; the parent's switch alone brings on its Awake
  // and OnEnable, inside this call.
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(g_calls.back(), "r.OnDisable");
}

TEST_F(LifecycleTest, DestroyedObjectsReadAsAbsentThroughRefs) {
  Entity* e = f.Create("target");
  auto* r = e->AddComponent<Recorder>();
  // One ref each to the entity, a component and its transform: all three must turn absent together
  // when the entity goes.
  Ref<Entity> re = e;
  Ref<Recorder> rr = r;
  Ref<Transform> rt = &e->transform();
  f.world.Destroy(e);
  EXPECT_TRUE(re) << "still there until the end of the frame";
  // The raw pointer may still be used here, as the object is freed at the end of the frame. After
  // the step below it may not.
  EXPECT_TRUE(e->destroyPending());
  EXPECT_EQ(f.world.Find("target"), nullptr) << "lookups skip entities marked for destruction";
  f.Step();
  EXPECT_FALSE(re);
  EXPECT_FALSE(rr);
  EXPECT_FALSE(rt);
  EXPECT_TRUE(re.destroyed());
  // Reading through a dead ref throws; it does not touch freed memory.
  EXPECT_THROW((void)re->name, MissingReferenceError);
}

TEST_F(LifecycleTest, DestroyWithDelayUsesScaledTime) {
  Entity* e = f.Create("later");
  Ref<Entity> re = e;
  f.world.Destroy(e, 1.0f);
  // Three seconds pass at scale 0, well over the delay of 1 s, and none of it counts.
  Time::SetTimeScale(0);
  f.StepSeconds(3);
  EXPECT_TRUE(re) << "a paused game does not advance delayed destruction";
  Time::SetTimeScale(1);
  // 0.9 s is short of the delay; the 0.2 s added next brings the total to 1.1 s.
  f.StepSeconds(0.9f);
  EXPECT_TRUE(re);
  f.StepSeconds(0.2f);
  EXPECT_FALSE(re);
}

TEST_F(LifecycleTest, AnExceptionAbortsOnlyThatCallback) {
  auto* t = f.Create("thrower")->AddComponent<Thrower>();
  auto* r = f.Create("other")->AddComponent<Recorder>();
  (void)r;
  // Two frames show that the component stays in service after its first exception. The recorder
  // was created later and updates in both, so the rest of the pass goes on as well.
  f.Step(2);
  EXPECT_EQ(t->updates, 2);
  EXPECT_EQ(Filter("r.Update").size(), 2u);
  EXPECT_TRUE(Log::Contains("error in Update of Thrower on 'thrower'"));
}

TEST_F(LifecycleTest, ExecutionOrderSortsCallbacksAcrossTypes) {
  struct Early : Component {
    static void Reflect(TypeBuilder<Early>& t) { t.order(-10); }
    void Update() override { g_calls.push_back("early"); }
  };
  f.Create()->AddComponent<Recorder>();
  // Added after the Recorder, so creation order alone would run it second; its order of -10 moves
  // it to the front.
  f.Create()->AddComponent<Early>();
  f.world.Frame(0.0f);
  EXPECT_EQ(Filter("early").size(), 1u);
  // Finds whichever of the two came first. The size check above makes sure there is an entry to
  // find.
  auto first = std::find_if(g_calls.begin(), g_calls.end(), [](auto& s) { return s == "early" || s == "r.Update"; });
  EXPECT_EQ(*first, "early");
}

TEST_F(LifecycleTest, FixedStepsPerFrameFollowScaledTimeAndStopAtTimeScaleZero) {
  struct Counter : Component {
    int fixed = 0, frames = 0;
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++frames; }
  };
  auto* c = f.Create()->AddComponent<Counter>();
  f.Step(30);  // one second at 30 fps
  // One second in steps of 0.02 s makes 50, although a single frame of 1/30 s holds one or two.
  EXPECT_EQ(c->fixed, 50);
  EXPECT_EQ(c->frames, 30);
  Time::SetTimeScale(0);
  f.Step(10);
  EXPECT_EQ(c->fixed, 50);
  EXPECT_EQ(c->frames, 40) << "frames keep running while paused";
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  Time::SetTimeScale(1);
  f.world.Frame(10.0f);  // a very long frame simulates at most 1/3 s
  // 1/3 s holds 16.7 steps of 0.02 s, so at most 17 more, where ten full seconds would have given
  // 500.
  EXPECT_LE(c->fixed, 50 + 17);
}

TEST_F(LifecycleTest, DeltaTimeIsTheFixedStepInsidePhysicsSteps) {
  struct Probe : Component {
    // -1 is a value no delta time takes, so a hook that never ran would show.
    float inFixed = -1, inUpdate = -1;
    void FixedUpdate() override { inFixed = Time::deltaTime(); }
    void Update() override { inUpdate = Time::deltaTime(); }
  };
  auto* p = f.Create()->AddComponent<Probe>();
  // The first frame of 0.033 s has room for one step and leaves 0.013 s over; with that the second
  // has room for two.
  f.world.Frame(1.0f / 30.0f);
  f.world.Frame(1.0f / 30.0f);
  EXPECT_FLOAT_EQ(p->inFixed, 0.02f);
  EXPECT_FLOAT_EQ(p->inUpdate, 1.0f / 30.0f);
}

TEST_F(LifecycleTest, FindsByTypeTagNameAndInterface) {
  // Not derived from Component: lookups must find it through the concrete component's type.
  struct IDamage {
    virtual ~IDamage() = default;
    virtual int Amount() = 0;
  };
  struct Health : Component, IDamage {
    int Amount() override { return 7; }
  };
  Entity* root = f.Create("root");
  Entity* child = f.Create("child");
  child->transform().SetParent(&root->transform());
  child->AddComponent<Health>();
  root->tag = "Player";
  EXPECT_EQ(f.world.FindWithTag("Player"), root);
  // A slash walks down the hierarchy from a parent to its child.
  EXPECT_EQ(f.world.Find("root/child"), child);
  ASSERT_NE(root->GetComponentInChildren<IDamage>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<IDamage>()->Amount(), 7);
  // The search upward begins with the entity itself, so the child's own component is the answer.
  EXPECT_EQ(child->GetComponentInParent<IDamage>(), child->GetComponent<IDamage>());
  Ref<IDamage> ref = child->GetComponent<IDamage>();
  EXPECT_TRUE(ref);
  EXPECT_NE(f.world.FindObjectOfType<Health>(), nullptr);
  child->SetActive(false);
  // Inactive objects are left out unless the caller passes true, in world searches and in searches
  // of children alike.
  EXPECT_EQ(f.world.FindObjectOfType<Health>(), nullptr);
  EXPECT_NE(f.world.FindObjectOfType<Health>(true), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<IDamage>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<IDamage>(true), nullptr);
  f.world.Destroy(child);
  f.Step();
  // The ref was made from the interface pointer and still learns that the component behind it is
  // gone.
  EXPECT_FALSE(ref);
}

namespace {
// Destroys a helper entity of its own when it goes, as abilities with spawned helpers do.
class HelperOwner : public Component {
 public:
  Entity* helper = nullptr;

 protected:
  // Called while the owner is being torn down, so in a scene unload this asks to destroy an entity
  // that the same unload is freeing.
  void OnDestroy() override { World::Current().Destroy(helper); }
};
}  // namespace

TEST_F(LifecycleTest, ADestroyQueuedDuringASceneUnloadIsDroppedWithTheScene) {
  auto* owner = f.Create("owner")->AddComponent<HelperOwner>();
  owner->helper = f.Create("helper");
  Ref<Entity> helper(owner->helper);
  f.Step();
  // The unload frees both entities at once; the helper's queued destroy must not outlive it.
  f.world.scenes().NewEmptyScene("Next");
  // Absent straight after the unload, with no frame in between.
  EXPECT_FALSE(helper);
  // A destroy still waiting in the queue would be carried out in one of these frames, on an entity
  // that no longer exists.
  f.Step(2);
  EXPECT_EQ(f.world.Find("helper"), nullptr);
}

namespace {
struct Shape : Component {};
// Reaches Component through Shape, while Square has no tie to either; the pair tells a match by
// base from a false one.
struct Circle : Shape {};
struct Square : Component {};
struct INamed {
  virtual ~INamed() = default;
  virtual std::string Name() const = 0;
};
// The component part is not the first base here: the lookup must still give the right address.
struct Label : INamed, Component {
  std::string Name() const override { return "label"; }
};
}  // namespace

TEST_F(LifecycleTest, LookupsFindComponentsByTheirOwnTypeABaseOrAnInterfaceEveryTime) {
  Entity* a = f.Create("a");
  auto* square = a->AddComponent<Square>();
  auto* circle = a->AddComponent<Circle>();
  auto* label = a->AddComponent<Label>();
  Entity* b = f.Create("b");
  auto* shape = b->AddComponent<Shape>();
  // Each lookup twice: the second answer comes from what the first one learnt about the type.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(a->GetComponent<Shape>(), circle) << "a base finds the derived component";
    EXPECT_EQ(a->GetComponent<Circle>(), circle);
    EXPECT_EQ(a->GetComponent<Square>(), square);
    EXPECT_EQ(a->GetComponent<Label>(), label);
    ASSERT_NE(a->GetComponent<INamed>(), nullptr);
    EXPECT_EQ(a->GetComponent<INamed>()->Name(), "label");
    // Compares addresses: static_cast moves the pointer to the INamed part, and the lookup must
    // have made the same adjustment.
    EXPECT_EQ(a->GetComponent<const INamed>(), static_cast<const INamed*>(label));
    EXPECT_EQ(b->GetComponent<Shape>(), shape);
    EXPECT_EQ(b->GetComponent<Circle>(), nullptr) << "a base is not its derived type";
    EXPECT_EQ(b->GetComponent<INamed>(), nullptr);
    std::vector<Component*> all;
    a->GetComponents<Component>(all);
    // Listed in the order they were added, whatever their types.
    EXPECT_EQ(all, (std::vector<Component*>{square, circle, label}));
    // Covers both entities and takes in the derived Circle; entity a was created first, so its
    // component leads.
    EXPECT_EQ(f.world.FindObjectsOfType<Shape>(), (std::vector<Shape*>{circle, shape}));
    EXPECT_EQ(f.world.FindObjectsOfType<INamed>(), (std::vector<INamed*>{label}));
  }
}

TEST_F(LifecycleTest, ComponentsSwitchedOffAndOnKeepTheirCallOrder) {
  struct Late : Component {
    static void Reflect(TypeBuilder<Late>& t) { t.order(5); }
    void Update() override { g_calls.push_back("late.Update"); }
  };
  // Switches others off and on from inside the Update pass.
  struct Switcher : Component {
    std::vector<Component*> off, on;
    void Update() override {
      for (Component* c : off) c->SetEnabled(false);
      for (Component* c : on) c->SetEnabled(true);
      // Emptied after use, so each request acts in one pass and later frames run undisturbed.
      off.clear();
      on.clear();
    }
  };
  // Created before all the others, so its place at the end of every pass comes from its order of 5
  // alone.
  auto* late = f.Create()->AddComponent<Late>();
  // Created ahead of the recorders at the same order, so its Update runs before theirs and its
  // switches land before any of them has updated.
  auto* sw = f.Create()->AddComponent<Switcher>();
  std::vector<Recorder*> r;
  for (const char* label : {"a", "b", "c", "d", "e"}) {
    r.push_back(f.Create()->AddComponent<Recorder>());
    r.back()->label = label;
  }
  f.Step();
  // Picks the entries that end in ".Update", seven characters with the dot, so "a.FixedUpdate" and
  // "a.LateUpdate" do not match. The length test keeps the start position from going below zero.
  auto updates = [] {
    std::vector<std::string> out;
    for (const std::string& c : g_calls)
      if (c.size() > 7 && c.compare(c.size() - 7, 7, ".Update") == 0) out.push_back(c);
    return out;
  };
  g_calls.clear();
  r[1]->SetEnabled(false);
  r[3]->SetEnabled(false);
  late->SetEnabled(false);
  f.world.Frame(0.0f);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "c.Update", "e.Update"}));
  g_calls.clear();
  // Switched on in the reverse of creation order, so simply appending to the call list would give
  // late, d, b.
  late->SetEnabled(true);
  r[3]->SetEnabled(true);
  r[1]->SetEnabled(true);
  f.world.Frame(0.0f);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "d.Update", "e.Update", "late.Update"}))
      << "creation order within an execution order, whatever the order of re-enabling";
  // Switched during the pass: those switched off miss this pass, those switched on join from the
  // next.
  g_calls.clear();
  // The last and the first recorder: both still had their turn ahead of them in this pass, and
  // both must lose it.
  sw->off = {r[4], r[0]};
  f.world.Frame(0.0f);
  EXPECT_EQ(updates(), (std::vector<std::string>{"b.Update", "c.Update", "d.Update", "late.Update"}));
  g_calls.clear();
  // Their turns are again still ahead, yet the pass leaves them out, so the list is the same as
  // the one before.
  sw->on = {r[4], r[0]};
  f.world.Frame(0.0f);
  EXPECT_EQ(updates(), (std::vector<std::string>{"b.Update", "c.Update", "d.Update", "late.Update"}));
  g_calls.clear();
  f.world.Frame(0.0f);
  // Back in their old places: a leads and e comes just before late.
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "d.Update", "e.Update", "late.Update"}));
  // Off, on and off again between two passes: it stays off.
  g_calls.clear();
  r[2]->SetEnabled(false);
  r[2]->SetEnabled(true);
  // The last call decides. An entry left over from the brief re-enabling would show up as
  // "c.Update" in the next pass.
  r[2]->SetEnabled(false);
  f.world.Frame(0.0f);
  EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "b.Update", "d.Update", "e.Update", "late.Update"}));
}
