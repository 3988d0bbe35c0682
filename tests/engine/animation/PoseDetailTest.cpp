// The pose level of detail: figures far from every detail focus are posed on their turns only,
// with the pose their state machines reached; everything else about them runs every update.

#include "AnimationTestSupport.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/DetailFocus.h"

namespace engine::test {
namespace {

const char* kController = R"({ "clips": [
    { "name": "Idle", "length": 2.0, "loop": true, "pose": "idle" },
    { "name": "Walk", "length": 1.0, "loop": true, "pose": "walk", "root": { "forward": 1.5, "turn": 20 } } ],
  "parameters": [ { "name": "Forward", "type": "float" } ],
  "layers": [
    { "name": "Base", "ikPass": true, "states": [
        { "name": "Grounded", "motion": { "blend": "1D", "parameter": "Forward", "children": [
            { "clip": "Idle", "threshold": 0 }, { "clip": "Walk", "threshold": 1 } ] } } ] } ] })";

// A focus at the origin and three walkers with the same controller and parameters: one within the
// detail radius (posed every update: the reference), one between the radii, one beyond the far one.
struct Walkers {
  AnimFixture f;
  DetailFocus* focus = nullptr;
  Animator* near = nullptr;
  Animator* mid = nullptr;
  Animator* far = nullptr;

  Walkers() {
    focus = f.Create("Focus")->AddComponent<DetailFocus>();
    near = Place("Near", 10);
    mid = Place("Mid", 60);
    far = Place("Far", 100);
  }
  Animator* Place(const std::string& name, float x) {
    Animator* a = f.Spawn(kController, name);
    a->transform().SetPosition({x, 0, 0});
    a->SetFloat("Forward", 0.7f);
    return a;
  }
};

TEST(PoseDetail, FarFiguresArePosedOnTheirTurnsWithThePoseTheyWouldHaveHadEveryUpdate) {
  Walkers w;
  const AnimationSystem& sys = *w.f.world.GetSystem<AnimationSystem>();
  ASSERT_EQ(sys.midPosePeriod, 2);
  ASSERT_EQ(sys.farPosePeriod, 4);
  w.f.Step();  // every figure is posed on its first update
  int posed[3] = {0, 0, 0};
  PoseSample lastFar = LocalPose(*w.far);
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 9) {  // a change of parameters between turns shows on the next turn
      for (Animator* a : {w.near, w.mid, w.far}) a->SetFloat("Forward", 1.0f);
    }
    w.f.Step();
    const PoseSample ref = LocalPose(*w.near);
    EXPECT_FALSE(w.near->poseDeferred());
    for (int k = 0; k < 3; ++k) {
      Animator* a = k == 0 ? w.near : k == 1 ? w.mid : w.far;
      if (!a->poseDeferred()) {
        ++posed[k];
        EXPECT_TRUE(SamePose(LocalPose(*a), ref)) << a->entity().name;
      }
      // Root motion and state run every update whatever the pose does.
      EXPECT_LT((a->deltaPosition() - w.near->deltaPosition()).magnitude(), 1e-5f) << a->entity().name;
      EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, w.near->GetCurrentAnimatorStateInfo(0).normalizedTime);
    }
    // Between its turns the far figure keeps the pose of its last turn.
    if (w.far->poseDeferred()) {
      EXPECT_TRUE(SamePose(LocalPose(*w.far), lastFar));
    }
    lastFar = LocalPose(*w.far);
  }
  EXPECT_EQ(posed[0], 24);
  EXPECT_EQ(posed[1], 12);
  EXPECT_EQ(posed[2], 6);
  // The three walked the same path relative to where they started.
  EXPECT_NEAR(w.far->transform().position().x - 100.0f, w.near->transform().position().x - 10.0f, 1e-3f);
  EXPECT_NEAR(w.far->transform().position().z, w.near->transform().position().z, 1e-3f);
}

class HeadTurner : public Component {
 protected:
  void OnAnimatorIK(int) override {
    auto* a = GetComponent<Animator>();
    a->SetLookAtPosition(transform().position() + Vector3{2, 1.7f, 1});
    a->SetLookAtWeight(1, 0, 1, 0, 0);
  }
};

TEST(PoseDetail, FiguresThatMustFollowEveryUpdateArePosedEveryUpdateAtAnyDistance) {
  struct Case {
    const char* name;
    void (*setUp)(Walkers&);
  };
  const Case cases[] = {
      {"no focus in the world", [](Walkers& w) { w.focus->SetEnabled(false); }},
      {"something held in the right hand",
       [](Walkers& w) {
         Entity* gun = w.f.Create("Gun");
         gun->transform().SetParent(w.far->GetBoneTransform(HumanBodyBones::RightHand), false);
       }},
      {"the look-at turns the head", [](Walkers& w) { w.far->entity().AddComponent<HeadTurner>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walkers w;
    c.setUp(w);
    w.f.Step();
    int posed = 0;
    for (int frame = 0; frame < 8; ++frame) {
      w.f.Step();
      posed += !w.far->poseDeferred();
    }
    EXPECT_EQ(posed, 8);
  }
  // A hidden gun (a weapon put away) does not hold the pose to every update.
  Walkers w;
  Entity* gun = w.f.Create("Gun");
  gun->transform().SetParent(w.far->GetBoneTransform(HumanBodyBones::RightHand), false);
  gun->SetActive(false);
  w.f.Step();
  int posed = 0;
  for (int frame = 0; frame < 8; ++frame) {
    w.f.Step();
    posed += !w.far->poseDeferred();
  }
  EXPECT_EQ(posed, 2);
}

TEST(PoseDetail, AFigureTurnedRagdollBetweenTurnsStartsFromTheCurrentPoseWithItsWalkingVelocity) {
  Walkers w;
  w.f.StepSeconds(1.0f);
  while (w.far->poseDeferred()) w.f.Step();
  w.f.Step(2);  // two updates since its last pose (the far figure is posed one update in four)
  ASSERT_TRUE(w.far->poseDeferred());
  const Vector3 hips = w.far->GetBoneVelocity(HumanBodyBones::Hips);
  const Vector3 ref = w.near->GetBoneVelocity(HumanBodyBones::Hips);
  EXPECT_FALSE(w.far->poseDeferred());
  EXPECT_TRUE(SamePose(LocalPose(*w.far), LocalPose(*w.near)));
  // Walking forward at about 1.05 m/s and turning: the far figure's hips move as the near one's,
  // averaged over the updates since its previous pose.
  EXPECT_GT(ref.magnitude(), 0.5f);
  EXPECT_LT((hips - ref).magnitude(), 0.25f * ref.magnitude());
  for (HumanBodyBones b : kWatched) EXPECT_LT(w.far->GetBoneVelocity(b).magnitude(), 5.0f) << HumanBoneName(b);
}

}  // namespace
}  // namespace engine::test
