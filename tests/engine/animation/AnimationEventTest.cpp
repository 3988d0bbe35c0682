// Animation events: once per crossing of their time (loops, speed, long frames), none from clips
// that were left before the time or are fading out, delivered by method name with the argument.

#include <cmath>
#include <stdexcept>

#include "AnimationTestSupport.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

/// "Loop" (1 s, looping) calls Say("tick") at 0.5; "Punch" (1 s, once) calls
/// ApplyDamageToTarget(12.5) at 0.4; "Short" (0.2 s, looping) calls Reload() at 0.5.
std::string Controller(const std::string& states, const std::string& transitions = "", const std::string& defaultState = "Loop") {
  return std::string(R"({ "clips": [
      { "name": "Loop", "length": 1.0, "loop": true, "pose": "walk",
        "events": [ { "time": 0.5, "function": "Say", "string": "tick" } ] },
      { "name": "Punch", "length": 1.0, "pose": "punchRight",
        "events": [ { "seconds": 0.4, "function": "ApplyDamageToTarget", "float": 12.5 } ] },
      { "name": "Short", "length": 0.2, "loop": true, "pose": "run", "events": [ { "time": 0.5, "function": "Reload" } ] },
      { "name": "Hit", "length": 0.5, "pose": "hit" } ],
    "parameters": [ { "name": "attack", "type": "trigger" }, { "name": "leave", "type": "bool" } ],
    "layers": [ { "name": "Base", "defaultState": ")") +
         defaultState + R"(", "states": [ )" + states + R"( ], "transitions": [ )" + transitions + " ] } ] }";
}

const char* kStates = R"({ "name": "Loop", "clip": "Loop" }, { "name": "Punch", "clip": "Punch" },
                         { "name": "Short", "clip": "Short" }, { "name": "HitReaction", "clip": "Hit" })";

TEST(AnimationEvents, FireOncePerCrossingOfTheirTime) {
  struct Case {
    const char* name;
    const char* state;
    float animatorSpeed;
    float frame;    // seconds per frame
    int frames;
    int expected;   // crossings
  };
  const Case cases[] = {
      {"looping clip at 30 fps", "Loop", 1.0f, 1 / 30.0f, 90, 3},      // 3 s: 0.5, 1.5, 2.5
      {"playback speed 2", "Loop", 2.0f, 1 / 30.0f, 90, 6},           // 6 cycles
      {"half-second frames", "Loop", 1.0f, 0.5f, 6, 3},               // frames land exactly on 0.5, 1.5, 2.5
      {"half-second frames over a short loop", "Short", 1.0f, 0.5f, 4, 10},  // 2 s = 10 cycles of 0.2 s
      {"clip that plays once", "Punch", 1.0f, 1 / 30.0f, 120, 1},
      {"clip that plays once, long frames", "Punch", 1.0f, 0.5f, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimFixture f;
    Time::SetMaximumDeltaTime(1.0f);
    Animator* a = f.Spawn(Controller(kStates, "", c.state));
    auto* probe = a->entity().AddComponent<EventProbe>();
    a->speed = c.animatorSpeed;
    f.Step(c.frames, c.frame);
    const int got = static_cast<int>(probe->texts.size() + probe->damage.size()) + probe->reloads;
    EXPECT_EQ(got, c.expected);
  }
}

TEST(AnimationEvents, CarryTheirArgumentToEveryComponentWithTheMethod) {
  {
    AnimFixture f;
    Animator* a = f.Spawn(Controller(kStates, "", "Punch"));
    auto* first = a->entity().AddComponent<EventProbe>();
    auto* second = a->entity().AddComponent<EventProbe>();
    second->SetEnabled(false);  // a switched-off component still receives its calls
    f.StepSeconds(0.5f);
    ASSERT_EQ(first->damage.size(), 1u);
    EXPECT_FLOAT_EQ(first->damage[0], 12.5f);
    EXPECT_EQ(second->damage.size(), 1u);
  }
  AnimFixture g;
  Animator* b = g.Spawn(Controller(kStates));
  auto* probe = b->entity().AddComponent<EventProbe>();
  g.StepSeconds(0.6f);
  ASSERT_EQ(probe->texts.size(), 1u);
  EXPECT_EQ(probe->texts[0], "tick");
}

TEST(AnimationEvents, WithoutAReceiverAreReportedOnce) {
  AnimFixture f;
  Log::Clear();
  Animator* a = f.Spawn(Controller(kStates, "", "Short"));
  f.StepSeconds(2.0f);
  int lines = 0;
  for (const LogLine& l : Log::Lines()) lines += l.text.find("'Reload' of clip 'Short' has no receiver") != std::string::npos;
  EXPECT_EQ(lines, 1);
  (void)a;
}

class ThrowingReceiver : public Component {
 public:
  void Reload() { throw std::runtime_error("magazine jammed"); }
  static void Reflect(TypeBuilder<ThrowingReceiver>& t) { t.method("Reload", &ThrowingReceiver::Reload); }
};

TEST(AnimationEvents, AFailingReceiverIsLoggedAndTheOthersStillGetTheCall) {
  AnimFixture f;
  Log::Clear();
  Animator* a = f.Spawn(Controller(kStates, "", "Short"));
  a->entity().AddComponent<ThrowingReceiver>();
  auto* probe = a->entity().AddComponent<EventProbe>();
  f.StepSeconds(0.2f);
  EXPECT_EQ(probe->reloads, 1);
  EXPECT_TRUE(Log::Contains("magazine jammed"));
  EXPECT_TRUE(Log::Contains("animation event Reload"));
}

TEST(AnimationEvents, AClipLeftBeforeItsEventNeverFiresIt) {
  struct Case {
    const char* name;
    std::function<void(Animator&)> interrupt;
    int expected;
  };
  const Case cases[] = {
      // Played away by name at 0.3 s (the impact is at 0.4 s).
      {"played away", [](Animator& a) { a.Play("HitReaction"); }, 0},
      // A cross-fade that starts before the impact: the punch is fading out and fires nothing.
      {"faded out", [](Animator& a) { a.SetBool("leave", true); }, 0},
      // Restarted at 0: the impact comes again once.
      {"restarted", [](Animator& a) { a.ForceStateNormalizedTime(0.0f); }, 1},
      // Jumped past the impact: it never crosses it.
      {"skipped past", [](Animator& a) { a.Play("Punch", 0, 0.5f); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimFixture f;
    Animator* a = f.Spawn(Controller(kStates, R"({ "from": "Punch", "to": "Loop", "conditions": [ { "parameter": "leave", "mode": "If" } ],
                                                   "duration": 0.5 })",
                                     "Punch"));
    auto* probe = a->entity().AddComponent<EventProbe>();
    f.StepSeconds(0.3f);
    c.interrupt(*a);
    f.StepSeconds(1.5f);
    EXPECT_EQ(probe->damage.size(), static_cast<size_t>(c.expected));
  }
}

TEST(AnimationEvents, TheStateBeingEnteredFiresDuringTheCrossFade) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(kStates, R"({ "from": "Loop", "to": "Punch", "conditions": [ { "parameter": "attack", "mode": "If" } ],
                                                 "duration": 0.6 })"));
  auto* probe = a->entity().AddComponent<EventProbe>();
  f.StepSeconds(0.4f);  // Loop at 0.4: its tick is at 0.5
  a->SetTrigger("attack");
  f.Step();
  ASSERT_TRUE(a->IsInTransition(0));
  f.StepSeconds(0.45f);
  EXPECT_TRUE(a->IsInTransition(0));  // still fading at the punch's impact
  EXPECT_EQ(probe->damage.size(), 1u);
  EXPECT_TRUE(probe->texts.empty());  // the loop fading out did not tick
}

class PlayOnEvent : public Component {
 public:
  int calls = 0;
  void Say(const std::string&) {
    ++calls;
    GetComponent<Animator>()->Play("HitReaction");
  }
  static void Reflect(TypeBuilder<PlayOnEvent>& t) { t.method("Say", &PlayOnEvent::Say); }
};

TEST(AnimationEvents, AHandlerThatLeavesTheStateStopsItsLaterEventsOfTheSameUpdate) {
  AnimFixture f;
  Time::SetMaximumDeltaTime(2.0f);
  Animator* a = f.Spawn(Controller(kStates));
  auto* p = a->entity().AddComponent<PlayOnEvent>();
  f.Step(1, 1.9f);  // one frame crossing 0.5 and 1.5 of the loop; the first call leaves the state
  EXPECT_EQ(p->calls, 1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("HitReaction"));
}

}  // namespace
}  // namespace engine::test
