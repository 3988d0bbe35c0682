// Idle components leaving the per-frame passes: SuspendUpdates / ResumeUpdates, the timer wake and
// WakeQueues advanced by a system, on small worlds built in code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/WakeQueue.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

std::vector<std::string> g_calls;

// Records its per-frame hooks; `onUpdate` lets a test act from inside the Update pass.
class Sleeper : public Component {
 public:
  std::string label = "s";
  std::function<void()> onUpdate;
  bool suspendInStart = false;
  int starts = 0;

 protected:
  void Start() override {
    ++starts;
    if (suspendInStart) SuspendUpdates();
  }
  void Update() override {
    g_calls.push_back(label + ".Update");
    if (onUpdate) onUpdate();
  }
  void FixedUpdate() override { g_calls.push_back(label + ".FixedUpdate"); }
  void LateUpdate() override { g_calls.push_back(label + ".LateUpdate"); }
};

size_t Count(const std::string& call) {
  size_t n = 0;
  for (const auto& c : g_calls) n += c == call;
  return n;
}

class SuspendUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  Sleeper* Make(const std::string& label) {
    auto* s = f.Create(label)->AddComponent<Sleeper>();
    s->label = label;
    return s;
  }
  SceneFixture f;
};

// A system that advances a queue on a clock of its own (here a plain number the test moves).
class ClockSystem : public EngineSystem {
 public:
  WakeQueue queue;
  double clock = 0;
  void BeforePass() override { queue.Advance(clock); }
};

}  // namespace

TEST_F(SuspendUpdatesTest, ASuspendedComponentMissesEveryPerFrameHookButKeepsItsRoutinesAndDelayedCalls) {
  Sleeper* s = Make("a");
  f.world.Frame(0.02f);
  int invoked = 0;
  s->Invoke([&] { ++invoked; }, 0.05f);
  g_calls.clear();
  s->SuspendUpdates();
  EXPECT_TRUE(s->updatesSuspended());
  f.Step(5);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(invoked, 1) << "delayed calls are not per-frame hooks";
  s->ResumeUpdates();
  EXPECT_FALSE(s->updatesSuspended());
  f.world.Frame(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(SuspendUpdatesTest, ResumedDuringAPassItGetsThatPassOnlyWhenItsTurnIsStillToCome) {
  // Instance order is pass order: a, b, c.
  Sleeper* a = Make("a");
  Sleeper* b = Make("b");
  Sleeper* c = Make("c");
  f.Step();
  b->SuspendUpdates();
  c->SuspendUpdates();
  a->onUpdate = [&] { c->ResumeUpdates(); };  // c's turn comes after a's: c runs in this pass
  c->onUpdate = [&] {
    b->ResumeUpdates();                        // b's turn is over: b runs from the next pass
    c->onUpdate = nullptr;
  };
  g_calls.clear();
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "c.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"}))
      << "b, resumed during Update after its turn, still gets the frame's LateUpdate pass";
  a->onUpdate = nullptr;
  g_calls.clear();
  f.world.Frame(0.0f);
  EXPECT_EQ(Count("a.Update") + Count("b.Update") + Count("c.Update"), 3u);

  // Suspended by an earlier component before its turn, it misses the turn; suspending and
  // resuming itself within its own call changes nothing for that pass.
  a->onUpdate = [&] { c->SuspendUpdates(); };
  b->onUpdate = [&] {
    b->SuspendUpdates();
    b->ResumeUpdates();
  };
  g_calls.clear();
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  a->onUpdate = b->onUpdate = nullptr;
  g_calls.clear();
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}))
      << "b is back once; c stays out";
}

TEST_F(SuspendUpdatesTest, DisablingDeactivatingOrDestroyingEndsTheSuspension) {
  struct Case {
    const char* what;
    std::function<void(Sleeper&)> off, on;
  };
  const std::vector<Case> cases{
      {"disable", [](Sleeper& s) { s.SetEnabled(false); }, [](Sleeper& s) { s.SetEnabled(true); }},
      {"deactivate", [](Sleeper& s) { s.entity().SetActive(false); }, [](Sleeper& s) { s.entity().SetActive(true); }},
  };
  for (const Case& k : cases) {
    Sleeper* s = Make(k.what);
    f.Step();
    s->SuspendUpdatesFor(0.1f);
    k.off(*s);
    EXPECT_FALSE(s->updatesSuspended()) << k.what;
    k.on(*s);
    g_calls.clear();
    f.world.Frame(0.0f);
    EXPECT_EQ(Count(std::string(k.what) + ".Update"), 1u) << k.what << ": enabled again, it gets every hook";
    s->SuspendUpdates();  // the old timer wake must not resume this newer suspension
    f.StepSeconds(0.3f);
    EXPECT_TRUE(s->updatesSuspended()) << k.what << ": the cancelled timer wake did not fire";
  }
  // Destroyed while a timer wake waits: the wake finds nothing and the world goes on.
  Sleeper* d = Make("d");
  f.Step();
  d->SuspendUpdatesFor(0.05f);
  f.world.Destroy(&d->entity());
  f.StepSeconds(0.2f);
  EXPECT_EQ(Count("d.Update"), 1u);
}

TEST_F(SuspendUpdatesTest, ATimerWakeResumesBeforeTheFirstPassAtOrAfterItsTimeAndWaitsWhilePaused) {
  Sleeper* s = Make("t");
  f.Step();
  s->SuspendUpdatesFor(0.5f);
  const double due = Time::time() + 0.5;
  Time::SetTimeScale(0);
  f.Step(60);
  EXPECT_TRUE(s->updatesSuspended()) << "scaled game time: a paused game does not wake it";
  Time::SetTimeScale(1);
  g_calls.clear();
  double firstUpdateAt = -1;
  s->onUpdate = [&] {
    if (firstUpdateAt < 0) firstUpdateAt = Time::time();
  };
  f.StepSeconds(1.0f);
  EXPECT_GE(firstUpdateAt, due - 1e-9);
  EXPECT_LT(firstUpdateAt, due + SceneFixture::kFrame) << "woken in the first frame that reached the time";
  // A new suspension replaces the earlier wait.
  s->SuspendUpdatesFor(0.1f);
  s->SuspendUpdatesFor(10.0f);
  f.StepSeconds(1.0f);
  EXPECT_TRUE(s->updatesSuspended());
}

TEST_F(SuspendUpdatesTest, SuspendedBeforeItsFirstFrameItStillStartsAndWaitsForItsResume) {
  Sleeper* s = f.Create("x")->AddComponent<Sleeper>();
  s->label = "x";
  s->suspendInStart = true;
  f.Step(3);
  EXPECT_EQ(s->starts, 1);
  EXPECT_TRUE(g_calls.empty());
  s->ResumeUpdates();
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"x.Update", "x.LateUpdate"}));
}

TEST_F(SuspendUpdatesTest, AWakeQueueAdvancedBySystemResumesInMarkOrderIntoThePassThatFollows) {
  auto& clock = f.world.GetOrAddSystem<ClockSystem>();
  Sleeper* a = Make("a");
  Sleeper* b = Make("b");
  Sleeper* c = Make("c");
  f.Step();
  clock.queue.SuspendUntil(*a, 30);
  clock.queue.SuspendUntil(*b, 10);
  clock.queue.SuspendUntil(*c, 20);
  c->ResumeUpdates();          // woken by something else: its wait is stale
  clock.queue.SuspendUntil(*c, 40);
  g_calls.clear();
  clock.clock = 25;
  f.world.Frame(0.0f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b.Update", "b.LateUpdate"}));
  EXPECT_TRUE(a->updatesSuspended());
  EXPECT_TRUE(c->updatesSuspended()) << "the stale mark 20 did not wake c's newer wait";
  clock.clock = 40;
  g_calls.clear();
  f.world.Frame(0.0f);
  EXPECT_EQ(Count("a.Update") + Count("b.Update") + Count("c.Update"), 3u);
  EXPECT_EQ(clock.queue.size(), 0u);
}
