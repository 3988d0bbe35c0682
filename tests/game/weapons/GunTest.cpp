// Guns: the rate of fire over held fire in each shooting mode, one shot per press in Semi mode,
// the magazine and the reload through the reload animation's event (the rounds arrive with the
// event, not before), the reload arithmetic, several muzzles, and a gun set up without a
// projectile or a muzzle.
#include <gtest/gtest.h>

#include "WeaponTestScene.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/weapons/Bullet.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

int CountBullets(World& world) { return static_cast<int>(world.FindObjectsOfType<Bullet>().size()); }

}  // namespace

TEST(Gun, FiresAtItsRateOverThreeSecondsOfHeldFireInEachMode) {
  // fireRate 0.25 s at 30 frames per second: one shot every 8 frames (0.267 s) while firing.
  struct Case {
    const char* label;
    int shootingMode;
    bool autoFire;
    bool hold;
    int shots;
  };
  const Case cases[] = {
      {"Auto, held", 0, false, true, 12},
      {"Semi, held: one shot per press", 1, false, true, 1},
      {"autoFire without input", 1, true, false, 12},
      {"Auto, not pressed", 0, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WeaponTestScene s;
    TestGun g;
    g.shootingMode = c.shootingMode;
    g.fireRate = 0.25f;
    g.mag = g.magLimit = 100;
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
    s.f.Step(1);
    WeaponTestScene::Draw(shooter, 1);
    Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
    ASSERT_NE(gun, nullptr);
    gun->autoFire = false;
    s.f.Step(15);  // the gun is drawn at Start; its rate timer fills up meanwhile
    ASSERT_TRUE(gun->entity().activeInHierarchy());
    ASSERT_EQ(gun->bulletsInCurrentMag, 100);
    gun->autoFire = c.autoFire;
    if (c.hold) s.Press("Fire3");
    s.f.Step(90);
    EXPECT_EQ(100 - gun->bulletsInCurrentMag, c.shots);
    s.Release("Fire3");
  }
}

TEST(Gun, SemiModeFiresOncePerPressAndLosesPressesWithinTheFireRate) {
  struct Case {
    int framesBetweenPresses;
    int shots;  // of six presses
  };
  // 15 frames (0.5 s) apart every press fires; 4 frames (0.13 s < 0.25 s) apart every second one.
  for (const Case& c : {Case{15, 6}, Case{4, 3}}) {
    SCOPED_TRACE(c.framesBetweenPresses);
    WeaponTestScene s;
    TestGun g;
    g.shootingMode = 1;
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
    s.f.Step(1);
    WeaponTestScene::Draw(shooter, 1);
    Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
    s.f.Step(15);
    for (int i = 0; i < 6; ++i) {
      s.Press("Fire3");
      s.f.Step(1);
      s.Release("Fire3");
      s.f.Step(c.framesBetweenPresses - 1);
    }
    EXPECT_EQ(30 - gun->bulletsInCurrentMag, c.shots);
  }
}

TEST(Gun, TheLastRoundRequestsTheReloadAndTheRoundsArriveWithTheReloadAnimationsEvent) {
  WeaponTestScene s;
  TestGun g;
  g.magLimit = g.mag = 3;
  g.totalBullets = 5;
  g.fireRate = 0.1f;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
  s.f.Step(1);
  WeaponTestScene::Draw(shooter, 1);
  Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
  auto* animator = shooter->GetComponent<Animator>();
  s.f.Step(15);
  s.Press("Fire3");
  int frames = 0;
  while (gun->bulletsInCurrentMag > 0 && frames < 60) {
    s.f.Step(1);
    ++frames;
  }
  ASSERT_EQ(gun->bulletsInCurrentMag, 0);
  EXPECT_TRUE(animator->GetBool("isReloading")) << "requested in the frame of the last shot";
  EXPECT_TRUE(gun->isReloading);

  // Fire stays held: nothing is fired or refilled while the reload animation plays.
  s.f.Step(1);
  EXPECT_FALSE(gun->isReloading) << "the frame after a request only clears it";
  s.f.Step(14);
  EXPECT_EQ(gun->bulletsInCurrentMag, 0) << "no rounds before the reload event";
  EXPECT_EQ(gun->totalBullets, 5);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(animator->GetLayerIndex("Rifle Aim")).IsName("Reload") ||
                animator->GetNextAnimatorStateInfo(animator->GetLayerIndex("Rifle Aim")).IsName("Reload"),
            true);
  s.Release("Fire3");
  frames = 0;
  while (gun->bulletsInCurrentMag == 0 && frames < 90) {
    s.f.Step(1);
    ++frames;
  }
  EXPECT_EQ(gun->bulletsInCurrentMag, 3) << "the reload event refilled the magazine";
  EXPECT_EQ(gun->totalBullets, 2);
  EXPECT_FALSE(animator->GetBool("isReloading"));

  // Empty it twice more: the second reload takes the last 2; with nothing left no request comes.
  s.Press("Fire3");
  s.f.Step(90);
  EXPECT_EQ(gun->bulletsInCurrentMag, 0);
  EXPECT_EQ(gun->totalBullets, 0);
  EXPECT_FALSE(animator->GetBool("isReloading"));
  s.Release("Fire3");
  // Out of everything it stays selected until the next switch, which drops it.
  WeaponManager* manager = WeaponTestScene::Manager(shooter);
  EXPECT_EQ(manager->selectedGun(), gun);
  manager->Switch();
  EXPECT_EQ(manager->equippedWeapons.size(), 1u);
  EXPECT_EQ(manager->index, 0);
  EXPECT_FALSE(manager->holdingWeapon());
}

TEST(Gun, ReloadTakesOnlyTheMissingRoundsOrEmptiesTheReserve) {
  struct Case {
    int mag, reserve;
    int magAfter, reserveAfter;
  };
  // magLimit 30.
  const Case cases[] = {
      {10, 50, 30, 30},  // partly filled, reserve larger than the missing 20
      {10, 20, 30, 0},   // exactly the missing amount: the reserve is emptied into the magazine
      {10, 5, 15, 0},    // less than missing
      {0, 50, 30, 20},   // empty, reserve holds a full magazine
      {0, 12, 12, 0},    // empty, less than a magazine
      {0, 0, 0, 0},      // nothing to reload
      {-1, 90, 29, 60},  // two muzzles overdrew by one: a full magazine is added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mag) + "/" + std::to_string(c.reserve));
    WeaponTestScene s;
    TestGun g;
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
    s.f.Step(1);
    WeaponTestScene::Draw(shooter, 1);
    Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
    s.f.Step(1);
    gun->bulletsInCurrentMag = c.mag;
    gun->totalBullets = c.reserve;
    gun->isReloading = true;
    WeaponTestScene::Manager(shooter)->Reload();  // what the animation event calls
    EXPECT_EQ(gun->bulletsInCurrentMag, c.magAfter);
    EXPECT_EQ(gun->totalBullets, c.reserveAfter);
    EXPECT_FALSE(gun->isReloading);
  }
}

TEST(Gun, EveryMuzzleFiresSoOneRoundInTwoMuzzlesLeavesTheMagazineAtMinusOne) {
  WeaponTestScene s;
  TestGun g;
  g.muzzles = 2;
  g.mag = 1;
  g.shootingMode = 1;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
  s.f.Step(1);
  WeaponTestScene::Draw(shooter, 1);
  Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
  s.f.Step(15);
  s.Press("Fire3");
  s.f.Step(1);
  EXPECT_EQ(CountBullets(s.f.world), 2);
  EXPECT_EQ(gun->bulletsInCurrentMag, -1);
}

TEST(Gun, AGunWithoutAProjectileOrAMuzzleLogsOnceAndNeverFires) {
  struct Case {
    bool withBullet;
    int muzzles;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.withBullet ? "no muzzle" : "no projectile");
    WeaponTestScene s;
    TestGun g;
    g.withBullet = c.withBullet;
    g.muzzles = c.muzzles;
    g.autoFire = true;
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
    s.f.Step(1);
    WeaponTestScene::Draw(shooter, 1);
    s.f.Step(30);
    int lines = 0;
    for (const auto& line : Log::Lines()) lines += line.text.find("No Bullet or ShootPoint found!") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(CountBullets(s.f.world), 0);
    EXPECT_EQ(WeaponTestScene::GunNamed(shooter, "Rifle")->bulletsInCurrentMag, 30);
  }
}
