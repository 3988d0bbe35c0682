// The procedural humanoid rig: bone entities, proportions, poses by layer and mask, look-at IK,
// the frozen pose of a switched-off animator and the bone velocities a ragdoll inherits.

#include <cmath>

#include "AnimationTestSupport.h"
#include "engine/animation/HumanBone.h"
#include "engine/animation/HumanoidRig.h"
#include "engine/animation/PoseLibrary.h"

namespace engine::test {
namespace {

const char* kController = R"({ "clips": [
    { "name": "Idle", "length": 2.0, "loop": true, "pose": "idle" },
    { "name": "Walk", "length": 1.0, "loop": true, "pose": "walk", "root": { "forward": 1.5 } },
    { "name": "Pistol", "length": 1.0, "loop": true, "pose": "pistolHold" } ],
  "parameters": [ { "name": "Forward", "type": "float" } ],
  "layers": [
    { "name": "Base", "ikPass": true, "states": [
        { "name": "Grounded", "motion": { "blend": "1D", "parameter": "Forward", "children": [
            { "clip": "Idle", "threshold": 0 }, { "clip": "Walk", "threshold": 1 } ] } } ] },
    { "name": "Arms", "weight": 0, "mask": "RightArm", "ikPass": true, "states": [ { "name": "Hold", "clip": "Pistol" } ] } ] })";

TEST(HumanoidRig, BonesAreChildEntitiesNamedAfterTheStandardBones) {
  AnimFixture f;
  Animator* a = f.Spawn(kController);
  ASSERT_TRUE(a->isHuman());
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const auto b = static_cast<HumanBodyBones>(i);
    Transform* t = a->GetBoneTransform(b);
    ASSERT_NE(t, nullptr) << HumanBoneName(b);
    EXPECT_EQ(t->entity().name, HumanBoneName(b));
    EXPECT_TRUE(t->IsChildOf(a->transform()));
    auto* info = t->entity().GetComponent<HumanBone>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bone, b);
  }
  // A 1.8 m figure: hips at 1 m, head bone at the base of the skull, hands by the thighs.
  EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Hips)->position().y, 1.0f, 1e-4f);
  EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Head)->position().y, 1.63f, 1e-4f);
  EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Head)->position().y +
                  a->GetBoneTransform(HumanBodyBones::Head)->entity().GetComponent<HumanBone>()->length,
              1.8f, 1e-4f);
  EXPECT_LT(a->GetBoneTransform(HumanBodyBones::LeftFoot)->position().y, 0.1f);
  const Vector3 finger = a->GetBoneTransform(HumanBodyBones::RightIndexIntermediate)->position();
  EXPECT_GT(finger.x, 0.1f);  // on the right
  EXPECT_NEAR(finger.y, 0.8f, 0.1f);
  EXPECT_TRUE(a->GetBoneTransform(HumanBodyBones::RightIndexIntermediate)->IsChildOf(*a->GetBoneTransform(HumanBodyBones::RightHand)));
  EXPECT_LT(a->GetBoneTransform(HumanBodyBones::LeftHand)->position().x, 0.0f);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LastBone), nullptr);
  EXPECT_EQ(HumanBoneFromName("RightIndexIntermediate"), HumanBodyBones::RightIndexIntermediate);
}

TEST(HumanoidRig, ScalesToTheCharacterHeightAndReusesBonesItFinds) {
  AnimFixture f;
  // A character file that brings its own hips (e.g. with a ragdoll body on it) keeps that entity;
  // the missing bones are made for a 0.9 m figure.
  f.LoadJson(Json::parse(R"({ "entities": [ { "id": 1, "name": "Kid", "transform": { "position": [5, 0, 0] },
      "components": [ { "type": "Animator", "fields": { "height": 0.9 } } ],
      "children": [ { "id": 2, "name": "Hips", "transform": { "position": [0, 0.5, 0] } } ] } ] })"));
  Entity* kid = f.world.Find("Kid");
  ASSERT_NE(kid, nullptr);
  auto* a = kid->GetComponent<Animator>();
  Transform* ownHips = kid->transform().Find("Hips");
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), ownHips);
  EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Spine)->position().y, 0.5f + 0.05f, 1e-4f);
  EXPECT_NEAR(a->GetBoneTransform(HumanBodyBones::Spine)->entity().GetComponent<HumanBone>()->length, 0.065f, 1e-4f);
  a->Rebind();
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), ownHips);
  // Rebinding found the bones made the first time: no second skeleton.
  int spines = 0;
  for (Entity* e : f.world.AllEntities()) spines += e->name == "Spine";
  EXPECT_EQ(spines, 1);

  // A copy of a live character carries its skeleton over and binds to it.
  Entity* copy = f.world.Instantiate(*kid);
  auto* b = copy->GetComponent<Animator>();
  ASSERT_NE(b->GetBoneTransform(HumanBodyBones::Head), nullptr);
  EXPECT_TRUE(b->GetBoneTransform(HumanBodyBones::Head)->IsChildOf(copy->transform()));
  spines = 0;
  for (Entity* e : f.world.AllEntities()) spines += e->name == "Spine";
  EXPECT_EQ(spines, 2);
}

TEST(HumanoidRig, WalkingSwingsTheLegsAndASwitchedOffAnimatorFreezesThePose) {
  AnimFixture f;
  Animator* a = f.Spawn(kController);
  a->applyRootMotion = false;
  a->SetFloat("Forward", 1.0f);
  Transform* left = a->GetBoneTransform(HumanBodyBones::LeftFoot);
  Transform* right = a->GetBoneTransform(HumanBodyBones::RightFoot);
  f.Step(7);  // about a quarter of the 1 s cycle: the legs are apart
  EXPECT_GT(std::fabs(left->position().z - right->position().z), 0.3f);
  const Quaternion frozen = a->GetBoneTransform(HumanBodyBones::LeftUpperLeg)->localRotation();
  a->SetEnabled(false);
  f.Step(10);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftUpperLeg)->localRotation(), frozen);
  // The bones stay entities under the character for a ragdoll to take over.
  EXPECT_TRUE(left->IsChildOf(a->transform()));
}

TEST(HumanoidRig, ALayerWritesOnlyTheBonesOfItsMaskByItsWeight) {
  AnimFixture f;
  Animator* a = f.Spawn(kController);
  f.Step();
  const Quaternion armAlone = a->GetBoneTransform(HumanBodyBones::RightUpperArm)->localRotation();
  const Quaternion leftArmAlone = a->GetBoneTransform(HumanBodyBones::LeftUpperArm)->localRotation();
  HumanPose hold;
  PoseLibrary::Evaluate(PoseLibrary::Find("pistolHold"), 0, hold);
  for (float w : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(w);
    a->SetLayerWeight(1, w);
    f.Step();
    const Quaternion arm = a->GetBoneTransform(HumanBodyBones::RightUpperArm)->localRotation();
    const float full = Quaternion::Angle(armAlone, hold[HumanBodyBones::RightUpperArm]);
    EXPECT_NEAR(Quaternion::Angle(armAlone, arm), full * w, 3.0f);
    // The left arm is outside the mask.
    EXPECT_LT(Quaternion::Angle(a->GetBoneTransform(HumanBodyBones::LeftUpperArm)->localRotation(), leftArmAlone), 3.0f);
  }
}

class LookAtUser : public Component {
 public:
  Vector3 target;
  float weight = 1, body = 0, head = 1, clamp = 0;
  std::vector<int> layers;

 protected:
  void OnAnimatorIK(int layer) override {
    layers.push_back(layer);
    auto* a = GetComponent<Animator>();
    a->SetLookAtPosition(target);
    a->SetLookAtWeight(weight, body, head, 0, clamp);
  }
};

float HeadAngleTo(Animator& a, const Vector3& target) {
  Transform* h = a.GetBoneTransform(HumanBodyBones::Head);
  return Vector3::Angle(h->rotation() * Vector3::forward, target - h->position());
}

TEST(LookAtIK, RunsAfterTheAnimationPassWithTheGivenWeights) {
  struct Case {
    const char* name;
    float weight, body, head, clamp;
    float headAngleMax, headAngleMin;  // remaining angle between the head's forward and the target
    bool chestTurns;
  };
  const Vector3 target{2, 1.7f, 1};  // ahead and to the right, at head height: about 63° off
  const Case cases[] = {
      {"off", 0, 0, 1, 0, 90, 55, false},
      {"head only", 1, 0, 1, 0, 1.5f, 0, false},
      {"half head", 0.5f, 0, 1, 0, 40, 25, false},
      {"head and body", 1, 1, 1, 0, 1.5f, 0, true},
      {"clamped to 45 degrees", 1, 0, 1, 0.75f, 25, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimFixture f;
    Animator* a = f.Spawn(kController);
    auto* user = a->entity().AddComponent<LookAtUser>();
    user->target = target;
    user->weight = c.weight;
    user->body = c.body;
    user->head = c.head;
    user->clamp = c.clamp;
    f.Step(2);
    EXPECT_EQ(user->layers, (std::vector<int>{0, 1, 0, 1}));  // once per IK layer per update
    const float angle = HeadAngleTo(*a, target);
    EXPECT_LE(angle, c.headAngleMax);
    EXPECT_GE(angle, c.headAngleMin);
    Transform* chest = a->GetBoneTransform(HumanBodyBones::UpperChest);
    const float chestTurn = Vector3::Angle(chest->rotation() * Vector3::forward, Vector3::forward);
    if (c.chestTurns) {
      EXPECT_GT(chestTurn, 15.0f);
    } else {
      EXPECT_LT(chestTurn, 5.0f);
    }
  }
}

TEST(LookAtIK, AWeightNotRenewedLapsesAfterItsUpdate) {
  AnimFixture f;
  Animator* a = f.Spawn(kController);
  const Vector3 target{2, 1.7f, 1};
  a->SetLookAtPosition(target);
  a->SetLookAtWeight(1);  // given outside the IK hook, before the update: used once
  f.Step();
  EXPECT_LT(HeadAngleTo(*a, target), 20.0f);  // clamp 0.5 allows 90°
  f.Step();
  EXPECT_GT(HeadAngleTo(*a, target), 55.0f);
}

TEST(HumanoidRig, BonesReportTheirVelocityForARagdollToInherit) {
  AnimFixture f;
  Animator* a = f.Spawn(kController);
  a->SetFloat("Forward", 1.0f);  // walk: 1.5 m/s forward by root motion
  f.StepSeconds(1.0f);
  // The animator moves the root after the pose: the bones' velocity is measured from the
  // pose written each update, so it includes the root's motion of the update before.
  const Vector3 v = a->GetBoneVelocity(HumanBodyBones::Hips);
  EXPECT_NEAR(v.z, 1.5f, 0.3f);
  EXPECT_NEAR(v.x, 0.0f, 0.1f);
}

TEST(HumanoidRig, AFigureMeasuringSomeBonesGivesThemTheVelocitiesOfAFullOneAndTheOthersTheirNearestMeasuredAncestors) {
  AnimFixture f;
  Animator* full = f.Spawn(kController, "Full");
  Animator* some = f.Spawn(kController, "Some");
  using B = HumanBodyBones;
  const B named[] = {B::Head, B::LeftLowerArm, B::RightUpperLeg};
  uint64_t mask = 0;
  for (B b : named) mask |= uint64_t{1} << static_cast<int>(b);
  some->SetVelocityBones(mask);
  for (Animator* a : {full, some}) a->SetFloat("Forward", 1.0f);
  f.StepSeconds(1.0f);
  struct Case {
    B bone;
    B answersWith;  // in the full figure
  };
  const Case cases[] = {
      {B::Head, B::Head},
      {B::LeftLowerArm, B::LeftLowerArm},
      {B::RightUpperLeg, B::RightUpperLeg},
      {B::Neck, B::Neck},                  // an ancestor of a named bone is measured along
      {B::Hips, B::Hips},
      {B::LeftHand, B::LeftLowerArm},      // below a named bone
      {B::LeftIndexDistal, B::LeftLowerArm},
      {B::RightLowerLeg, B::RightUpperLeg},
      {B::LeftUpperLeg, B::Hips},          // a branch with nothing named
      {B::RightUpperArm, B::UpperChest},   // two bones up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HumanBoneName(c.bone));
    const Vector3 want = full->GetBoneVelocity(c.answersWith);
    const Vector3 got = some->GetBoneVelocity(c.bone);
    EXPECT_LT((got - want).magnitude(), 1e-4f);
  }
  // The limb bones really move apart from the hips.
  EXPECT_GT((full->GetBoneVelocity(B::LeftHand) - full->GetBoneVelocity(B::Hips)).magnitude(), 0.05f);
}

}  // namespace
}  // namespace engine::test
