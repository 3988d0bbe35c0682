// Figures no camera sees: their bones are left unposed while their state machines, events and
// root motion run as always; they are posed on the update they come into view.

#include "AnimationTestSupport.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/DetailFocus.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTypes.h"

namespace engine::test {
namespace {

const char* kController = R"({ "clips": [
    { "name": "Idle", "length": 2.0, "loop": true, "pose": "idle" },
    { "name": "Walk", "length": 1.0, "loop": true, "pose": "walk", "root": { "forward": 1.5, "turn": 20 },
      "events": [ { "time": 0.5, "function": "Say", "string": "step" } ] } ],
  "parameters": [ { "name": "Forward", "type": "float" } ],
  "layers": [
    { "name": "Base", "ikPass": true, "states": [
        { "name": "Grounded", "motion": { "blend": "1D", "parameter": "Forward", "children": [
            { "clip": "Idle", "threshold": 0 }, { "clip": "Walk", "threshold": 1 } ] } } ] } ] })";

// A camera 1.6 m above the origin looking along +Z and walkers with the same controller and parameters:
// one 30 m ahead (seen), one 30 m behind, one 6 m behind (inside the always-pose radius: posed
// every update, the reference) and one 40 m to the side (outside the view).
struct Onlookers {
  AnimFixture f;
  Camera* camera = nullptr;
  Animator* ahead = nullptr;
  Animator* behind = nullptr;
  Animator* close = nullptr;
  Animator* aside = nullptr;

  Onlookers() {
    Screen::Reset();
    RegisterRenderTypes();
    camera = f.Create("Camera")->AddComponent<Camera>();
    camera->transform().SetPosition({0, 1.6f, 0});
    ahead = Place("Ahead", {0, 0, 30});
    behind = Place("Behind", {0, 0, -30});
    close = Place("Close", {-3, 0, -5});
    aside = Place("Aside", {40, 0, 0});
  }
  Animator* Place(const std::string& name, Vector3 at) {
    Animator* a = f.Spawn(kController, name);
    a->entity().AddComponent<EventProbe>();
    a->transform().SetPosition(at);
    a->SetFloat("Forward", 0.7f);
    return a;
  }
  static Vector3 Offset(Animator& a, Vector3 start) { return a.transform().position() - start; }
};

TEST(OffScreenPose, AFigureNoCameraSeesIsNotPosedButMovesAndActsAsASeenOneAndIsPosedWhenItComesIntoView) {
  Onlookers w;
  // A detail focus at the camera, and the figure behind beyond the far pose radius: coming into
  // view must pose it whether or not the update is its pose turn.
  w.f.Create("Focus")->AddComponent<DetailFocus>();
  const Vector3 behindStart{0, 0, -90};
  w.behind->transform().SetPosition(behindStart);
  w.f.Step();
  // Every figure is posed on its first update, seen or not.
  for (Animator* a : {w.ahead, w.behind, w.close, w.aside}) EXPECT_FALSE(a->poseDeferred()) << a->entity().name;
  const PoseSample firstBehind = LocalPose(*w.behind);
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 20) {  // a parameter change off screen reaches the state machine at once
      for (Animator* a : {w.ahead, w.behind, w.close, w.aside}) a->SetFloat("Forward", 1.0f);
    }
    w.f.Step();
    EXPECT_FALSE(w.ahead->poseDeferred());
    EXPECT_FALSE(w.close->poseDeferred());
    EXPECT_TRUE(w.behind->poseDeferred());
    EXPECT_TRUE(w.aside->poseDeferred());
    EXPECT_TRUE(SamePose(LocalPose(*w.close), LocalPose(*w.ahead)));
    EXPECT_TRUE(SamePose(LocalPose(*w.behind), firstBehind));
    for (Animator* a : {w.behind, w.aside}) {
      EXPECT_LT((a->deltaPosition() - w.ahead->deltaPosition()).magnitude(), 1e-5f) << a->entity().name;
      EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, w.ahead->GetCurrentAnimatorStateInfo(0).normalizedTime);
    }
  }
  // The same path walked and the same events delivered.
  EXPECT_LT((Onlookers::Offset(*w.behind, behindStart) - Onlookers::Offset(*w.ahead, {0, 0, 30})).magnitude(), 1e-3f);
  const auto& said = w.ahead->GetComponent<EventProbe>()->texts;
  EXPECT_FALSE(said.empty());
  EXPECT_EQ(w.behind->GetComponent<EventProbe>()->texts, said);

  // The camera turns round and back, on updates of every phase of the far figure's pose turns:
  // the figure behind it is posed on the very update it comes into view, with the pose of its
  // current state times; the one ahead waits meanwhile.
  for (int cycle = 0; cycle < 4; ++cycle) {
    SCOPED_TRACE(cycle);
    w.camera->transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::up));
    w.f.Step();
    EXPECT_FALSE(w.behind->poseDeferred());
    EXPECT_TRUE(SamePose(LocalPose(*w.behind), LocalPose(*w.close)));
    EXPECT_TRUE(w.ahead->poseDeferred());
    w.camera->transform().SetRotation(Quaternion::identity);
    w.f.Step(2);
    EXPECT_TRUE(w.behind->poseDeferred());
    EXPECT_FALSE(w.ahead->poseDeferred());
  }
}

class HeadTurner : public Component {
 protected:
  void OnAnimatorIK(int) override {
    auto* a = GetComponent<Animator>();
    a->SetLookAtPosition(transform().position() + Vector3{2, 1.7f, 1});
    a->SetLookAtWeight(1, 0, 1, 0, 0);
  }
};

TEST(OffScreenPose, WhatMustFollowEveryUpdateIsPosedOffScreenAndOnlyCamerasThatDrawTheFigureCount) {
  struct Case {
    const char* name;
    void (*setUp)(Onlookers&);
    bool posedEveryUpdate;
  };
  const Case cases[] = {
      {"no camera in the world", [](Onlookers& w) { w.camera->SetEnabled(false); }, true},
      {"something held in the right hand",
       [](Onlookers& w) { w.f.Create("Gun")->transform().SetParent(w.behind->GetBoneTransform(HumanBodyBones::RightHand), false); },
       true},
      {"the look-at turns the head", [](Onlookers& w) { w.behind->entity().AddComponent<HeadTurner>(); }, true},
      {"a second camera looks at it",
       [](Onlookers& w) {
         Camera* c = w.f.Create("Rear camera")->AddComponent<Camera>();
         c->transform().SetPosition({0, 1.6f, -10});
         c->transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::up));
       },
       true},
      {"off screen with the culling switched off",
       [](Onlookers& w) { w.f.world.GetSystem<AnimationSystem>()->cullOffScreen = false; }, true},
      {"a map camera overhead draws only low shapes",
       [](Onlookers& w) {
         Camera* c = w.f.Create("Map camera")->AddComponent<Camera>();
         c->orthographic = true;
         c->orthographicSize = 60;
         c->shapeTopLimit = 0.5f;
         c->transform().SetPosition({0, 100, -30});
         c->transform().SetEulerAngles({90, 0, 0});  // looking down
       },
       false},
      {"a rear camera that does not draw the figure's layer",
       [](Onlookers& w) {
         Camera* c = w.f.Create("Rear camera")->AddComponent<Camera>();
         c->transform().SetPosition({0, 1.6f, -10});
         c->transform().SetRotation(Quaternion::AngleAxis(180.0f, Vector3::up));
         c->cullingMask = LayerMask{1u << 5};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Onlookers w;
    c.setUp(w);
    w.f.Step();
    int posed = 0;
    for (int frame = 0; frame < 8; ++frame) {
      w.f.Step();
      posed += !w.behind->poseDeferred();
    }
    EXPECT_EQ(posed, c.posedEveryUpdate ? 8 : 0);
  }
}

TEST(OffScreenPose, AFigureTurnedRagdollOffScreenStartsFromItsCurrentPoseWithItsWalkingVelocity) {
  Onlookers w;
  w.f.StepSeconds(4.0f);
  ASSERT_TRUE(w.behind->poseDeferred());
  const Vector3 ref = w.ahead->GetBoneVelocity(HumanBodyBones::Hips);
  const Vector3 hips = w.behind->GetBoneVelocity(HumanBodyBones::Hips);
  EXPECT_FALSE(w.behind->poseDeferred());
  EXPECT_TRUE(SamePose(LocalPose(*w.behind), LocalPose(*w.ahead)));
  // Walking forward at about 1.05 m/s while turning; four seconds of unposed walking round a
  // bend must not average the velocity away.
  EXPECT_GT(ref.magnitude(), 0.5f);
  EXPECT_LT((hips - ref).magnitude(), 0.25f * ref.magnitude());
  for (HumanBodyBones b : kWatched) EXPECT_LT(w.behind->GetBoneVelocity(b).magnitude(), 5.0f) << HumanBoneName(b);
}

}  // namespace
}  // namespace engine::test
