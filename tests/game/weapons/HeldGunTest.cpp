// The real hero holding each of his guns in the pose the weapon layers raise: the gun hangs under
// the right hand, so its hold rotation must turn the barrel from the hand's frame onto the aim
// line, with the muzzle in front of the hand at about shoulder height.

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/animation/HumanBodyBones.h"
#include "engine/core/ProjectSettings.h"
#include "WeaponTestScene.h"

namespace game::test {
namespace {

using namespace engine;

TEST(HeldGun, ThePistolAndTheRiflePointAlongTheAimFromInFrontOfTheHand) {
  for (const char* name : {"Pistol", "Rifle"}) {
    SCOPED_TRACE(name);
    ProjectSettings::Get().Load(ContentPath("project.json"));
    WeaponTestScene s;
    s.f.LoadJson({{"entities", {{{"id", 2}, {"template", "Hero"}, {"name", "Hero"}}}}});
    Entity* hero = s.f.world.Find("Hero");
    ASSERT_TRUE(hero);
    s.f.Step();
    WeaponTestScene::Manager(hero)->GiveWeapon(name);
    s.f.Step(30);  // the layers blend in and the upper body turns to the aim

    Gun* gun = WeaponTestScene::GunNamed(hero, name);
    ASSERT_TRUE(gun && gun->entity().activeInHierarchy());
    const Transform* hand = hero->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::RightHand);
    ASSERT_TRUE(hand && gun->aimCorrector.get() && !gun->shootPoints.empty() && gun->shootPoints[0].get());
    const Vector3 handAt = hand->position();
    const Vector3 muzzle = gun->shootPoints[0]->position();
    const Vector3 toAim = (gun->aimCorrector->position() - handAt).normalized();

    EXPECT_GT(Vector3::Dot(gun->transform().forward(), toAim), 0.98f) << "barrel along the aim";
    EXPECT_GT(gun->transform().up().y, 0.9f) << "held upright";
    EXPECT_GT(Vector3::Dot(muzzle - handAt, toAim), 0.15f) << "muzzle ahead of the hand";
    const float height = muzzle.y - hero->transform().position().y;
    EXPECT_GT(height, 1.2f);
    EXPECT_LT(height, 1.8f);
  }
}

}  // namespace
}  // namespace game::test
