// The hero's weapon layers and aim look-at: which layers a held gun raises, and how the look-at
// weight eases in and out over frames; on the real hero the head turns towards the aim target.

#include <gtest/gtest.h>

#include "engine/animation/AnimationTypes.h"
#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/ProjectSettings.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/player/IK.h"
#include "game/weapons/WeaponManager.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace game {
namespace {

// A bare hero built in code, not from the template: an animator with the "Humanoid" controller, a
// weapon manager and the look-at. The raw pointers belong to entities in `f` and are valid only
// while the fixture lives.
struct IKScene {
  IKScene() {
    RegisterPhysicsTypes();
    RegisterAnimationTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
    hero = f.Create("Hero");
    animator = hero->AddComponent<Animator>();
    animator->controller = AssetRef<AnimatorController>("Humanoid");
    weapons = hero->AddComponent<WeaponManager>();
    ik = hero->AddComponent<IK>();
    f.Step();  // the weapon manager's start writes "isHoldingWeapon" once
  }
  // Writes the animator parameters and the gun type directly, so no gun has to exist. Call it
  // after the constructor's step, or the weapon manager's start would overwrite "isHoldingWeapon".
  void Set(bool holding, bool reloading, Gun::GunType type) {
    animator->SetBool("isHoldingWeapon", holding);
    animator->SetBool("isReloading", reloading);
    weapons->currentGunType = type;
  }
  test::SceneFixture f;
  Entity* hero = nullptr;
  Animator* animator = nullptr;
  WeaponManager* weapons = nullptr;
  IK* ik = nullptr;
};

TEST(IK, HeldGunRaisesItsLayersAndTheLookAtEasesTowardsTheTarget) {
  struct Case {
    const char* what;
    bool holding, reloading;
    Gun::GunType type;
    float layer1, layer2, look;
  };
  // Layer 1 follows holding alone. Layer 2 rises for a rifle or for a reload, so a pistol needs it
  // only while reloading. The look-at needs a gun that is held and not reloading. The last row
  // keeps the Rifle type to show that the type alone raises nothing.
  const Case cases[] = {
      {"pistol", true, false, Gun::GunType::Pistol, 1, 0, 1},
      {"rifle", true, false, Gun::GunType::Rifle, 1, 1, 1},
      {"reloading pistol", true, true, Gun::GunType::Pistol, 1, 1, 0},
      {"reloading rifle", true, true, Gun::GunType::Rifle, 1, 1, 0},
      {"no weapon", false, false, Gun::GunType::Rifle, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IKScene s;
    // Start from the opposite look-at weight so the easing direction shows.
    const float start = 1.0f - c.look;
    s.ik->lookWeight = start;
    s.Set(c.holding, c.reloading, c.type);
    // With a target of 1 the weight goes from 0 to 0.3 in this frame; with a target of 0 it goes
    // from 1 to 0.7.
    s.f.Step();
    EXPECT_FLOAT_EQ(s.animator->GetLayerWeight(IK::kWeaponHoldingLayer), c.layer1);
    EXPECT_FLOAT_EQ(s.animator->GetLayerWeight(IK::kRifleAimLayer), c.layer2);
    // One frame closes 30 % of the gap, not all of it.
    EXPECT_NEAR(s.ik->lookWeight, start + (c.look - start) * 0.3f, 1e-5f);
    // 21 frames in all leave 0.7^21, about 0.0006 of the gap, which is inside the 0.001 tolerance.
    s.f.Step(20);
    EXPECT_NEAR(s.ik->lookWeight, c.look, 1e-3f);
  }
}

TEST(IK, LookAtEasesOutWhenTheGunIsPutAwayAndBackInWhenItIsDrawn) {
  IKScene s;
  s.Set(true, false, Gun::GunType::Pistol);
  s.f.Step(30);
  ASSERT_NEAR(s.ik->lookWeight, 1, 1e-3f);
  s.Set(false, false, Gun::GunType::Pistol);
  float previous = s.ik->lookWeight;
  // Each frame keeps 70 % of the weight, so five frames leave about 0.17: still falling and still
  // above 0, with no snap to the end value.
  for (int i = 0; i < 5; ++i) {
    s.f.Step();
    EXPECT_LT(s.ik->lookWeight, previous);
    EXPECT_GT(s.ik->lookWeight, 0);
    previous = s.ik->lookWeight;
  }
  // Runs the weight down to practically 0, so that the three-frame value below can be computed
  // from a start of 0.
  s.f.Step(30);
  EXPECT_NEAR(s.ik->lookWeight, 0, 1e-3f);
  s.Set(true, false, Gun::GunType::Rifle);
  s.f.Step(3);
  // Three frames from 0 leave 0.343 of the gap, so about 0.657 is expected.
  EXPECT_NEAR(s.ik->lookWeight, 1 - 0.7f * 0.7f * 0.7f, 1e-3f);
}

TEST(IK, ArmedHeroTurnsHisHeadTowardsTheAimTarget) {
  RegisterCoreTypes();
  RegisterInputTypes();
  RegisterPhysicsTypes();
  RegisterAnimationTypes();
  RegisterAudioTypes();
  RegisterNavigationTypes();
  RegisterRenderTypes();
  RegisterUITypes();
  RegisterGameTypes();
  // The project settings are loaded before the scene, and all types are registered before the JSON
  // names them.
  ProjectSettings::Get().Load(ContentPath("project.json"));
  test::SceneFixture f;
  // The box is 1 high and centred at y = -0.5, so its top is at y = 0.
  const Json floor = {{"name", "Floor"}, {"transform", {{"position", {0, -0.5, 0}}}},
                      {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {50, 1, 50}}}}}}}};
  const Json heroDoc = {{"id", 2}, {"template", "Hero"}, {"name", "Hero"}};
  f.LoadJson({{"entities", {floor, heroDoc}}});
  Entity* hero = f.world.Find("Hero");
  ASSERT_TRUE(hero);
  IK* ik = hero->GetComponent<IK>();
  ASSERT_TRUE(ik) << "the hero template carries the look-at";
  Transform* aim = ik->lookAtTransform.get();
  ASSERT_TRUE(aim) << "the hero's look-at follows its aim point";
  // The aim target well to the hero's right.
  aim->SetLocalPosition({20, 1.6f, 5});
  auto* animator = hero->GetComponent<Animator>();
  // A few unarmed frames give the baseline, with the target already in place: any later turn comes
  // from the weapon flag and not from moving the target.
  f.Step(5);
  Transform* head = animator->GetBoneTransform(HumanBodyBones::Head);
  ASSERT_TRUE(head);
  const float unarmed = head->forward().x;
  animator->SetBool("isHoldingWeapon", true);
  // Twenty frames at 30 % each close all but about 0.0008 of the gap, so the head is measured at
  // nearly full weight.
  f.Step(20);
  const float armed = head->forward().x;
  EXPECT_GT(armed, unarmed + 0.3f) << "unarmed " << unarmed << ", armed " << armed;
}

}  // namespace
}  // namespace game
