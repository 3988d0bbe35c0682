// Routines and delayed calls: waits in scaled time, frames and steps; stopping rules.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Reflect.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {

// Runs coroutines on a component and reads their progress from what they leave behind: log lines,
// a tick count and a flag. StartRoutine hands a coroutine to the world, which resumes it while the
// fixture steps frames, so a test alternates between stepping and checking. The fixture builds a
// new world and one Waiter on entity 'w' for each test, so no routine carries over from one test
// to the next.
class Waiter : public Component {
 public:
  std::vector<std::string> log;
  int ticks = 0;
  bool fired = false;

  Routine WaitThenMark(float seconds) {
    log.push_back("start");
    co_await WaitForSeconds{seconds};
    log.push_back("after");
  }
  // Has no end of its own, so it runs until something stops it. ticks is one for the start plus
  // one per frame resumed.
  Routine CountFrames() {
    while (true) {
      ++ticks;
      co_await NextFrame{};
    }
  }
  Routine Parent() {
    log.push_back("parent-begin");
    co_await Child();
    log.push_back("parent-end");
  }
  Routine Child() {
    co_await NextFrame{};
    co_await NextFrame{};
    log.push_back("child-done");
  }
  // The wait comes first so that the exception is thrown while a frame is being stepped, not
  // inside StartRoutine.
  Routine Fails() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
  void Mark() { fired = true; }
  // Registers the method under the text that Invoke("Mark", ...) looks up.
  static void Reflect(TypeBuilder<Waiter>& t) { t.method("Mark", &Waiter::Mark); }
};

class RoutineTest : public ::testing::Test {
 protected:
  // Must be declared before w, whose initializer already creates an entity through it.
  SceneFixture f;
  Waiter* w = f.Create("w")->AddComponent<Waiter>();
};

}  // namespace

TEST_F(RoutineTest, StartedRoutineRunsSynchronouslyToItsFirstWait) {
  w->StartRoutine(w->WaitThenMark(0.5f));
  EXPECT_EQ(w->log, (std::vector<std::string>{"start"}));
  f.StepSeconds(0.4f);
  EXPECT_EQ(w->log.size(), 1u);
  f.StepSeconds(0.2f);
  EXPECT_EQ(w->log, (std::vector<std::string>{"start", "after"}));
}

TEST_F(RoutineTest, AZeroSecondWaitStartedDuringUpdateResumesInTheNextFrame) {
  struct Starter : Component {
    Waiter* w = nullptr;
    bool started = false;
    void Update() override {
      if (!started) {
        // Set before starting, so later Updates don't start a second routine.
        started = true;
        w->StartRoutine(w->WaitThenMark(0.0f));
      }
    }
  };
  f.Create("s")->AddComponent<Starter>()->w = w;
  f.Step();
  EXPECT_EQ(w->log, (std::vector<std::string>{"start"})) << "the first part runs at once, the rest waits a frame";
  f.Step();
  EXPECT_EQ(w->log, (std::vector<std::string>{"start", "after"}));
}

TEST_F(RoutineTest, ScaledWaitsDoNotElapseAtTimeScaleZeroButFramesDo) {
  w->StartRoutine(w->WaitThenMark(0.1f));
  w->StartRoutine(w->CountFrames());
  Time::SetTimeScale(0);
  f.Step(60);
  EXPECT_EQ(w->log.size(), 1u);
  // One tick from the start plus 60 resumed frames, all at time scale 0.
  EXPECT_EQ(w->ticks, 61);
  Time::SetTimeScale(1);
  f.Step(4);
  EXPECT_EQ(w->log.size(), 2u);
}

TEST_F(RoutineTest, RoutinesStopWhenTheComponentIsDisabledOrTheEntityDeactivatedOrDestroyed) {
  // The lambdas reach w through the test object, so they act on whichever Waiter it points to when
  // called, including the ones created in the loop.
  const std::vector<std::function<void()>> stops = {
      [&] { w->SetEnabled(false); },
      [&] { w->entity().SetActive(false); },
      [&] { f.world.Destroy(&w->entity()); },
  };
  for (size_t i = 0; i < stops.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) w = f.Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->CountFrames());
    f.Step(2);
    const int before = w->ticks;
    // Turns null once the entity is destroyed, so the third case skips the checks that would touch
    // the dead component through w.
    Ref<Waiter> alive = w;
    stops[i]();
    f.Step(3);
    if (alive) {
      EXPECT_EQ(w->ticks, before);
      // Re-enabling does not resume a stopped routine.
      w->SetEnabled(true);
      w->entity().SetActive(true);
      f.Step(2);
      EXPECT_EQ(w->ticks, before);
    }
  }
  // Covers all three cases at once: stopped routines are removed from the world, not merely left
  // unresumed.
  EXPECT_EQ(f.world.routines().count(), 0u);
}

TEST_F(RoutineTest, NestedRoutineResumesItsParentWhenDone) {
  w->StartRoutine(w->Parent());
  EXPECT_EQ(w->log, (std::vector<std::string>{"parent-begin"}));
  // The child uses up two frame waits before the parent can go on; three frames leave room for
  // both to finish.
  f.Step(3);
  EXPECT_EQ(w->log, (std::vector<std::string>{"parent-begin", "child-done", "parent-end"}));
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEnds) {
  w->StartRoutine(w->Fails());
  f.Step(2);
  // The message identifies the component type and the entity, and the exception itself does not
  // escape Step.
  EXPECT_TRUE(Log::Contains("error in routine of Waiter on 'w': boom"));
  EXPECT_EQ(f.world.routines().count(), 0u);
}

TEST_F(RoutineTest, InvokeByNameFiresAfterScaledDelayAndIsCancelledByDeactivation) {
  ASSERT_TRUE(w->Invoke("Mark", 1.0f));
  EXPECT_FALSE(w->Invoke("NoSuchMethod", 1.0f));
  f.StepSeconds(0.9f);
  EXPECT_FALSE(w->fired);
  // Brings the total to 1.1 s, past the delay of 1.0 s.
  f.StepSeconds(0.2f);
  EXPECT_TRUE(w->fired);

  w->fired = false;
  w->Invoke("Mark", 0.5f);
  w->entity().SetActive(false);
  // Active again well before the 0.5 s are over, so a call that was merely paused would still fire
  // in the second stepped below.
  w->entity().SetActive(true);
  f.StepSeconds(1);
  EXPECT_FALSE(w->fired);
}

TEST_F(RoutineTest, StartRoutineIsRefusedOnAnInactiveComponent) {
  w->SetEnabled(false);
  // 0 is the id that means refused. The untouched tick count shows that calling CountFrames() runs
  // none of its body; a routine begins when StartRoutine accepts it.
  EXPECT_EQ(w->StartRoutine(w->CountFrames()), 0u);
  EXPECT_EQ(w->ticks, 0);
}
