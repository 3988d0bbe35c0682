// Animator state machines: conditions, exit times, durations, triggers, Any State, interruption,
// Play / ForceStateNormalizedTime visibility and parameter writes.

#include <cmath>
#include <limits>

#include "AnimationTestSupport.h"
#include "engine/core/Log.h"

namespace engine::test {
namespace {

// A loops (1 s), B plays once (1 s), C loops (0.5 s).
const char* kClips = R"("clips": [
  { "name": "A", "length": 1.0, "loop": true, "pose": "idle" },
  { "name": "B", "length": 1.0, "loop": false, "pose": "walk" },
  { "name": "C", "length": 0.5, "loop": true, "pose": "run" } ],
  "parameters": [ { "name": "go", "type": "bool" }, { "name": "alt", "type": "bool" },
                  { "name": "speed", "type": "float" }, { "name": "mode", "type": "int" },
                  { "name": "hit", "type": "trigger" }, { "name": "Forward", "type": "float" } ],)";

// Builds the JSON for a one-layer controller around the clip and parameter tables. `kClips` ends
// in a comma and has no braces of its own, so the opening brace is added here. `transitions` is
// pasted unchecked into the array: several entries must already be separated by commas. Each state
// has the name of its clip, and the layer name "Base" is the prefix tests use in full paths such
// as "Base.B".
std::string Controller(const std::string& transitions, const std::string& defaultState = "A") {
  return std::string("{") + kClips + R"( "layers": [ { "name": "Base", "defaultState": ")" + defaultState +
         R"(", "states": [ { "name": "A", "clip": "A" }, { "name": "B", "clip": "B" }, { "name": "C", "clip": "C" } ],
         "transitions": [ )" + transitions + "] } ] }";
}

TEST(AnimatorStateMachine, TransitionsFireWhenTheirConditionsHold) {
  struct Case {
    const char* name;
    const char* transition;
    // Runs before the first frame. That matters for "bool IfNot", whose condition holds while "go"
    // is false: "go" has to be true before any update, or the state would leave A at once.
    std::function<void(Animator&)> wrong;  // a setting that must not switch
    // Applied on top of `wrong`, not instead of it. In the last row `wrong` sets "go" and `right`
    // adds only the speed, so the switch shows that both conditions are needed.
    std::function<void(Animator&)> right;  // the setting that switches
  };
  const Case cases[] = {
      {"bool If", R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })",
       [](Animator& a) { a.SetBool("go", false); }, [](Animator& a) { a.SetBool("go", true); }},
      {"bool IfNot", R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "IfNot" } ], "duration": 0 })",
       [](Animator& a) { a.SetBool("go", true); }, [](Animator& a) { a.SetBool("go", false); }},
      {"float Greater",
       R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "speed", "mode": "Greater", "threshold": 0.5 } ], "duration": 0 })",
       [](Animator& a) { a.SetFloat("speed", 0.5f); }, [](Animator& a) { a.SetFloat("speed", 0.51f); }},
      {"float Less",
       R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "speed", "mode": "Less", "threshold": -1 } ], "duration": 0 })",
       [](Animator& a) { a.SetFloat("speed", -1.0f); }, [](Animator& a) { a.SetFloat("speed", -1.5f); }},
      {"int Equals",
       R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "mode", "mode": "Equals", "threshold": 3 } ], "duration": 0 })",
       [](Animator& a) { a.SetInteger("mode", 2); }, [](Animator& a) { a.SetInteger("mode", 3); }},
      {"int NotEqual",
       R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "mode", "mode": "NotEqual", "threshold": 0 } ], "duration": 0 })",
       [](Animator& a) { a.SetInteger("mode", 0); }, [](Animator& a) { a.SetInteger("mode", -4); }},
      {"all conditions together",
       R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" },
            { "parameter": "speed", "mode": "Greater", "threshold": 1 } ], "duration": 0 })",
       [](Animator& a) { a.SetBool("go", true); }, [](Animator& a) { a.SetFloat("speed", 2.0f); }},
  };
  // A new fixture and animator for each row keep parameter values and the current state from
  // leaking into the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimFixture f;
    Animator* a = f.Spawn(Controller(c.transition));
    c.wrong(*a);
    // Ten frames rather than one, so that a transition firing late on the wrong setting is caught
    // as well.
    f.Step(10);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    c.right(*a);
    // One frame is enough because every row has duration 0: the switch is complete within the
    // update that sees the condition, with no cross-fade during which A would still be current.
    f.Step();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
  }
}

// Measures when the start state is left and compares that with a narrow time window. The clips
// involved last 1 s, so normalised exit times and seconds of play are the same numbers. An exit
// time below 1 on a looping clip comes round once per cycle, while 1.5 on the clip that plays once
// is a single moment, reached as the normalised time counts on past 1.
TEST(AnimatorStateMachine, ExitTimesHoldTransitionsBackUntilTheirMoment) {
  struct Case {
    const char* name;
    const char* defaultState;
    const char* transition;
    float setGoAt;     // seconds; <0: never set
    float earliest;    // the switch must not come before (seconds of play)
    float latest;      // and must have come by
  };
  // The windows are 0.05 s wide, which leaves room for rounding up to a whole frame of 1/30 s. For
  // example, exit time 0.75 falls at 22.5 frames, so the switch shows after frame 23, at about
  // 0.767 s, inside 0.74 to 0.79.
  const Case cases[] = {
      // B plays once: leaves at its normalised time 0.5.
      {"no conditions, clip that does not loop", "B", R"({ "from": "B", "to": "A", "hasExitTime": true, "exitTime": 0.5, "duration": 0 })",
       -1, 0.49f, 0.54f},
      // Exit time past the end of a clip that does not loop: it holds its last pose meanwhile.
      {"exit time 1.5 on a clip that does not loop", "B",
       R"({ "from": "B", "to": "A", "hasExitTime": true, "exitTime": 1.5, "duration": 0 })", -1, 1.49f, 1.54f},
      // A loops; the condition comes before the exit time: wait for 0.75.
      {"condition early, looping", "A",
       R"({ "from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.75, "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })",
       0.3f, 0.74f, 0.79f},
      // Condition inside the window (0.75..1 of the cycle): at once.
      {"condition inside the window", "A",
       R"({ "from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.75, "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })",
       0.8f, 0.8f, 0.85f},
      // Condition after the window of the first cycle: the next cycle's 0.75.
      {"condition after the window", "A",
       R"({ "from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.75, "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })",
       1.1f, 1.74f, 1.79f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimFixture f;
    Animator* a = f.Spawn(Controller(c.transition, c.defaultState));
    const std::string start = c.defaultState;
    // Stays at -1 if the state never changes, which then fails the lower bound below instead of
    // passing unnoticed.
    float switched = -1;
    // 120 frames are 4 s, well past the latest bound in the table. The loop ends on the first
    // frame that shows another state.
    for (int frame = 1; frame <= 120 && switched < 0; ++frame) {
      // `now` is the play time before this frame's update, while `switched` is the time after it.
      // With "go" due at 1.1 s, it is set ahead of frame 34; the window of the first cycle is over
      // by then, so the switch waits for 1.75 s and shows after frame 53, at about 1.767 s.
      const float now = static_cast<float>(frame - 1) * SceneFixture::kFrame;
      // Written again on every later frame, which is harmless for a bool. A trigger would be
      // raised anew each time.
      if (c.setGoAt >= 0 && now >= c.setGoAt) a->SetBool("go", true);
      f.Step();
      if (!a->GetCurrentAnimatorStateInfo(0).IsName(start)) switched = static_cast<float>(frame) * SceneFixture::kFrame;
    }
    EXPECT_GE(switched, c.earliest);
    EXPECT_LE(switched, c.latest);
  }
}

// During a cross-fade the current state is still the source and the next state is the destination;
// the roles change only when the fade is over. Code that waits for a state by its current name
// therefore sees it a whole fade after the transition began.
TEST(AnimatorStateMachine, CrossFadesReportTheStateBeingLeftUntilTheyEnd) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "C", "conditions": [ { "parameter": "go", "mode": "If" } ],
                                       "duration": 0.3, "offset": 0.25 })"));
  a->SetBool("go", true);
  f.Step();
  ASSERT_TRUE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("C"));
  // Exactly the offset, with no frame time added: the destination does not advance in the update
  // that starts the fade.
  EXPECT_FLOAT_EQ(a->GetNextAnimatorStateInfo(0).normalizedTime, 0.25f);  // the offset
  // The fade lasts 0.3 s, or 9 frames, so it is still running after another 0.25 s. The two frames
  // that follow carry it past its end.
  f.StepSeconds(0.25f);
  EXPECT_TRUE(a->IsInTransition(0));
  f.Step(2);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("C"));
  // Outside a transition the next state is reported with an empty name, which is how callers can
  // tell that there is none.
  EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "");
  // C has played 0.3 s (10 frames) of its 0.5 s from 0.25 on.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f + 0.3f / 0.5f + 1 / 15.0f, 0.07f);
}

// A trigger stays set until a transition that uses it really fires, however long an exit time
// holds that transition back. It is then cleared, so one call to SetTrigger gives one pass through
// B.
TEST(AnimatorStateMachine, ATriggerIsConsumedByTheTransitionThatUsesIt) {
  AnimFixture f;
  // B plays once and returns to A; A only leaves on the trigger, and only after 0.9 of its cycle.
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.9,
                                         "conditions": [ { "parameter": "hit", "mode": "If" } ], "duration": 0 },
                                       { "from": "B", "to": "A", "hasExitTime": true, "exitTime": 1.0, "duration": 0 })"));
  a->SetTrigger("hit");
  // GetBool also reads triggers, so the test can watch the flag without changing it.
  EXPECT_TRUE(a->GetBool("hit"));  // read back at once
  f.StepSeconds(0.5f);
  // The transition cannot fire yet: the trigger waits.
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
  EXPECT_TRUE(a->GetBool("hit"));
  // A needs to reach 0.9 s and has played 0.5 s, so about 12 more frames are due and the limit of
  // 30 leaves slack. FramesUntil gives -1 on a timeout, hence the check for a positive count.
  const int frames = f.FramesUntil(*a, "B", 30);
  ASSERT_GT(frames, 0);
  EXPECT_FALSE(a->GetBool("hit"));  // consumed by the firing transition
  // B runs out and A plays on: the trigger does not fire a second time.
  EXPECT_GT(f.FramesUntil(*a, "A", 40), 0);
  // 90 frames are 3 s, or three cycles of A, so the exit time of 0.9 comes round repeatedly with
  // the trigger already used. Checking each frame catches a visit to B that would be over by the
  // end.
  for (int i = 0; i < 90; ++i) {
    f.Step();
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
  }
  // ResetTrigger withdraws a trigger that has not been used.
  a->SetTrigger("hit");
  a->ResetTrigger("hit");
  // Longer than one full cycle of A, so the exit time is certain to be passed at least once while
  // the trigger is withdrawn.
  f.StepSeconds(1.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
}

// "go" stays true throughout, so the Any State transition qualifies on every update, including
// those where its target C is already playing. Without `canTransitionToSelf` the target is left
// alone; with it, C starts over each time.
TEST(AnimatorStateMachine, AnyStateTransitionsLeaveEveryStateButDoNotRestartTheirTarget) {
  for (bool toSelf : {false, true}) {
    SCOPED_TRACE(toSelf ? "canTransitionToSelf" : "default");
    AnimFixture f;
    Animator* a = f.Spawn(Controller(std::string(R"({ "from": "Any State", "to": "C", "conditions": [ { "parameter": "go", "mode": "If" } ],
                                        "duration": 0, "canTransitionToSelf": )") +
                                     (toSelf ? "true" : "false") + " }", "B"));
    f.Step(5);
    a->SetBool("go", true);
    f.Step();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("C"));
    // C is 0.5 s long, so 0.4 s of undisturbed play takes it to about 0.8, clearly above the 0.7
    // checked below. When it restarts on each update it stays near 0 instead.
    f.StepSeconds(0.4f);
    const float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    if (toSelf) {
      EXPECT_LT(t, 0.01f);  // restarted by every update
    } else {
      EXPECT_GT(t, 0.7f);  // playing on
    }
  }
}

// While A fades into B, "alt" enables one transition out of A and one out of B, both leading to C.
// The interruption setting of the running transition decides whether either of them is considered.
TEST(AnimatorStateMachine, InterruptionSourceDecidesWhoMayCutIntoACrossFade) {
  struct Case {
    const char* interruption;
    const char* expectCurrent;
    const char* expectNext;  // "" = no transition
  };
  // With "none" the fade carries on and "alt" has no effect yet. "current" admits the transitions
  // of the source A, "next" those of the destination B. Both lead to C with duration 0, so an
  // interrupted fade ends with C current and no next state.
  const Case cases[] = {{"none", "A", "B"}, {"current", "C", ""}, {"next", "C", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interruption);
    AnimFixture f;
    const std::string tr = std::string(R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" } ],
                                           "duration": 1.0, "interruption": ")") + c.interruption + R"(" },
                              { "from": "A", "to": "C", "conditions": [ { "parameter": "alt", "mode": "If" } ], "duration": 0 },
                              { "from": "B", "to": "C", "conditions": [ { "parameter": "alt", "mode": "If" } ], "duration": 0 })";
    Animator* a = f.Spawn(Controller(tr));
    a->SetBool("go", true);
    // Three frames into a fade of 1 s, so it is far from finished when "alt" is set and cannot end
    // by itself before the checks.
    f.Step(3);
    ASSERT_TRUE(a->IsInTransition(0));
    a->SetBool("alt", true);
    f.Step();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName(c.expectCurrent));
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, c.expectNext);
  }
}

// Play and ForceStateNormalizedTime act on the state query immediately, without waiting for an
// update. The checks that directly follow these calls have no Step in between, and adding one
// would hide a delayed effect.
TEST(AnimatorStateMachine, PlayShowsInTheStateQueryAtOnce) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "C", "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 1 })"));
  f.Step(10);
  a->Play("B");
  AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(s.IsName("B"));
  // A state answers both to its short name and to its path with the layer name in front; the two
  // hashes below correspond to these two forms.
  EXPECT_TRUE(s.IsName("Base.B"));
  EXPECT_EQ(s.shortNameHash, Animator::StringToHash("B"));
  EXPECT_EQ(s.fullPathHash, Animator::StringToHash("Base.B"));
  EXPECT_FLOAT_EQ(s.normalizedTime, 0.0f);
  EXPECT_FLOAT_EQ(s.length, 1.0f);

  // An explicit time moves the state even though B is already current, unlike the call without a
  // time further down.
  a->Play("B", 0, 0.25f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
  f.Step();
  // B is 1 s long at normal speed, so one frame adds exactly the frame time to the normalised
  // time.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f + SceneFixture::kFrame, 1e-5f);

  // Play without a time keeps a state that already plays where it is.
  f.Step(5);
  const float before = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  a->Play("B");
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, before);

  // Restarting the current state, as a staged sequence does between stages.
  a->ForceStateNormalizedTime(0.0f);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));

  // Play cancels a running cross-fade.
  a->Play("A");
  // Set only after Play("A"), since the transition leaves from A. Its duration of 1 s keeps the
  // fade running when Play cuts in one frame later.
  a->SetBool("go", true);
  f.Step();
  ASSERT_TRUE(a->IsInTransition(0));
  a->Play("B", 0, 0.0f);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));

  // Unknown states change nothing and are reported once.
  Log::Clear();
  a->Play("Nowhere");
  a->Play("Nowhere");
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
  EXPECT_TRUE(Log::Contains("no state 'Nowhere'"));
}

// No frame is stepped in this test, so every value read back comes straight from the write and not
// from an update of the state machine.
TEST(AnimatorStateMachine, ParameterWritesReadBackAtOnce) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })"));
  a->SetBool("go", true);
  a->SetFloat("speed", 2.5f);
  a->SetInteger("mode", 3);
  EXPECT_TRUE(a->GetBool("go"));
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 2.5f);
  EXPECT_EQ(a->GetInteger("mode"), 3);
  EXPECT_TRUE(a->HasParameter("go"));
  // Parameter names are case-sensitive.
  EXPECT_FALSE(a->HasParameter("Go"));

  Log::Clear();
  a->SetFloat("nothing", 1.0f);
  a->SetFloat("nothing", 2.0f);
  // A parameter that does not exist reads as 0, and the writes to it leave nothing behind.
  EXPECT_FLOAT_EQ(a->GetFloat("nothing"), 0.0f);
  a->SetFloat("go", 1.0f);  // wrong type: ignored
  EXPECT_TRUE(a->GetBool("go"));
  int lines = 0;
  // Adds 1 for each log line with this text. The search depends on the wording of the message, so
  // rewording it in the animator means changing it here too.
  for (const LogLine& l : Log::Lines()) lines += l.text.find("'nothing' does not exist") != std::string::npos;
  EXPECT_EQ(lines, 1);  // once per name, not once per call
}

// The overload with damping time and step moves the value towards the target by one step per call.
// No frame is stepped here: the calls with `dt` alone drive the spring, so a caller that writes
// twice in a frame advances it twice.
TEST(AnimatorStateMachine, DampedFloatsFollowACriticallyDampedSpring) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })"));
  const float dt = SceneFixture::kFrame;
  float previous = 0.0f;
  for (int i = 1; i <= 30; ++i) {
    a->SetFloat("Forward", 1.0f, 0.1f, dt);
    const float v = a->GetFloat("Forward");
    EXPECT_GE(v, previous);  // never turns back
    EXPECT_LE(v, 1.0f);      // never overshoots
    previous = v;
    if (i == 3) {
      EXPECT_LT(v, 0.8f);  // 0.1 s: well short of the target
    }
    if (i == 9) {
      EXPECT_GE(v, 0.95f);  // 0.3 s: at 95 % or more
    }
  }
  // A zero step changes nothing; damping time 0 writes at once.
  a->SetFloat("Forward", 0.0f, 0.1f, 0.0f);
  // The target is 0 in this call, yet the value stays put because no time has passed.
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), previous);
  // A damping time of 0 skips the smoothing, so the value lands on -1 in one call despite the
  // distance.
  a->SetFloat("Forward", -1.0f, 0.0f, dt);
  EXPECT_FLOAT_EQ(a->GetFloat("Forward"), -1.0f);
}

// Weights are held within 0 to 1: 3 becomes 1 and -1 becomes 0. Layer 0 ignores the attempt to set
// it to 0 and keeps weight 1.
TEST(AnimatorStateMachine, LayerWeightsAreClampedAndTheBaseLayerStaysFull) {
  AnimFixture f;
  // Written out here because `Controller` makes a single layer only. Neither layer names a default
  // state.
  Animator* a = f.Spawn(std::string("{") + kClips + R"( "layers": [
      { "name": "Base", "states": [ { "name": "A", "clip": "A" } ] },
      { "name": "Arms", "weight": 0.25, "mask": "Arms", "states": [ { "name": "Hold", "clip": "C" } ] } ] })");
  EXPECT_EQ(a->layerCount(), 2);
  EXPECT_EQ(a->GetLayerIndex("Arms"), 1);
  EXPECT_EQ(a->GetLayerName(1), "Arms");
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.25f);
  a->SetLayerWeight(1, 3.0f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1.0f);
  a->SetLayerWeight(1, -1.0f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.0f);
  a->SetLayerWeight(0, 0.0f);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1.0f);
  // States of other layers are found by name when no layer is given.
  a->Play("Hold", -1, 0.5f);
  // "Hold" exists only on layer 1, so layer -1 in the call above has to search the layers to find
  // it. As with other Play calls, the given time shows without a frame in between.
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Arms.Hold"));
}

// A disabled animator neither advances its time nor evaluates transitions, but it still accepts
// parameter writes. "go" is set while it is disabled and takes effect in the first frame after it
// is enabled again.
TEST(AnimatorStateMachine, DisabledAnimatorsStandStill) {
  AnimFixture f;
  Animator* a = f.Spawn(Controller(R"({ "from": "A", "to": "B", "conditions": [ { "parameter": "go", "mode": "If" } ], "duration": 0 })"));
  f.Step(6);
  const float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
  a->SetEnabled(false);
  a->SetBool("go", true);
  // Long enough that both the clip time and the transition, which has duration 0, would have moved
  // on if the animator were updating.
  f.Step(20);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
  a->SetEnabled(true);
  f.Step();
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
}

// Loading a faulty controller throws instead of giving back a partly usable one. The message has
// to hold both a description of the problem and the file name, so that an author can find the
// place to correct.
TEST(AnimatorControllerFile, BrokenControllersNameTheProblem) {
  struct Case {
    const char* json;
    // A part of the message, not all of it, so the loader may add context around it.
    const char* expected;
  };
  // Each document is meant to fail for the one reason next to it. When adding a row, keep the rest
  // valid, as the second row does by giving its transition an exit time: otherwise a different
  // check may complain first.
  const Case cases[] = {
      {R"({ "layers": [ { "name": "L", "states": [ { "name": "S", "clip": "Nope" } ] } ] })", "unknown clip 'Nope'"},
      {R"({ "layers": [ { "name": "L", "states": [ { "name": "S" } ],
            "transitions": [ { "from": "S", "to": "T", "hasExitTime": true } ] } ] })", "unknown destination state 'T'"},
      {R"({ "parameters": [ { "name": "p", "type": "float" } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ],
            "transitions": [ { "from": "S", "to": "S", "conditions": [ { "parameter": "p", "mode": "If" } ] } ] } ] })",
       "does not fit float"},
      {R"({ "parameters": [ { "name": "p", "type": "float" } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ],
            "transitions": [ { "from": "S", "to": "S", "conditions": [ { "parameter": "p", "mode": "Equals", "threshold": 1 } ] } ] } ] })",
       "need an int parameter"},
      {R"({ "layers": [ { "name": "L", "states": [ { "name": "S" } ], "transitions": [ { "from": "S", "to": "S" } ] } ] })",
       "needs conditions or an exit time"},
      {R"({ "layers": [ { "name": "L", "states": [ { "name": "S", "speeed": 2 } ] } ] })", "unknown key 'speeed'"},
      {R"({ "parameters": [ { "name": "p", "type": "double" } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ] } ] })",
       "unknown type 'double'"},
      {R"({ "layers": [ { "name": "L", "mask": "Tail", "states": [ { "name": "S" } ] } ] })", "unknown body mask or bone 'Tail'"},
      {R"({ "clips": [ { "name": "X", "length": 0 } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ] } ] })",
       "'length' must be greater than 0"},
      {R"({ "clips": [ { "name": "X", "pose": "moonwalk" } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ] } ] })",
       "unknown pose family 'moonwalk'"},
      {R"({ "clips": [ { "name": "X", "events": [ { "time": 1.5, "function": "F" } ] } ], "layers": [ { "name": "L", "states": [ { "name": "S" } ] } ] })",
       "outside the clip"},
      {R"({ "layers": [ { "name": "L", "states": [ { "name": "S", "motion": { "blend": "1D", "parameter": "x", "children": [] } } ] } ] })",
       "unknown parameter 'x'"},
      {R"({ "layers": [] })", "at least one layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      MakeController(c.json);
      // Reached only if nothing was thrown. ADD_FAILURE records the failure and the loop goes on,
      // so one run reports every row that is wrongly accepted.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      // This is the path that `MakeController` passes in with the text.
      EXPECT_NE(std::string(e.what()).find("test.controller.json"), std::string::npos) << e.what();
    }
  }
}

// A reference to an asset that cannot be loaded must not stop the scene: the error goes to the
// log, and the animator goes on through its frames without layers.
TEST(AnimatorControllerFile, AMissingControllerAssetIsOneErrorAndTheAnimatorIdles) {
  AnimFixture f;
  // Cleared before the animator exists, so the entry found below must come from this test.
  Log::Clear();
  Entity* e = f.Create("Hero");
  auto* a = e->AddComponent<Animator>();
  // Assigns the reference by name, as scene data would, instead of handing over a finished
  // controller through `Spawn`. The log is read only after the frames have run, so it does not
  // matter when the name is looked up.
  a->controller = AssetRef<AnimatorController>("DoesNotExist");
  f.Step(3);
  EXPECT_TRUE(Log::Contains("DoesNotExist"));
  EXPECT_EQ(a->layerCount(), 0);
  // Asking for layer 0 when there are no layers gives an empty state and not a failure, so callers
  // can query without checking the layer count first.
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "");
}

}  // namespace
}  // namespace engine::test
