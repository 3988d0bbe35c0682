// The weapon manager: switching order and wrap at the switch rate, the put-away while the
// animator says crawling, gliding, grappling or driving (and the restore), the HUD label for the
// player only, and the mended faults: the random start weapon with too few children, a slot past
// a shrunken list, a reload with fists, start indices out of range, and the armed roll made in
// another component's Awake.
#include <gtest/gtest.h>

#include <set>

#include "WeaponTestScene.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/player/ThirdPersonUserControl.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// The guns differ in name alone and keep TestGun's 30 rounds loaded and 90 spare. Behind the fists
// they become holder children 1, 2 and 3, which is what the start indices in these tests refer to.
std::vector<TestGun> ThreeGuns() {
  TestGun pistol, rifle, rocket;
  pistol.name = "Pistol";
  rifle.name = "Rifle";
  rocket.name = "RocketLauncher";
  return {pistol, rifle, rocket};
}

// Sets the armed roll in its Awake, as the pedestrian behaviour does.
class ArmedRoll : public Component {
 public:
  static void Reflect(TypeBuilder<ArmedRoll>&) {}

 protected:
  // Only raises the flag and draws nothing itself; the manager has to read it later. An entity
  // without a manager is left alone.
  void Awake() override {
    if (auto* m = GetComponent<WeaponManager>()) m->setectRandomWeaponOnStart = true;
  }
};

}  // namespace

TEST(WeaponManager, SwitchesForwardAndBackWithWrapAtMostOncePerSwitchRate) {
  WeaponTestScene s;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {1, 2, 3}));
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  s.f.Step(1);
  ASSERT_EQ(m->equippedWeapons.size(), 4u);
  ASSERT_EQ(m->index, 0);

  // Held forward: 1, 2, 3, then wraps to 0; one switch per 0.5 s (15 frames).
  std::vector<int> visited;
  std::vector<int> frameOfSwitch;
  // The first and fourth switch lie at least 3 x 15 = 45 frames apart, so 61 frames have room for
  // the full round back to the fists.
  for (int frame = 0; frame < 61; ++frame) {
    m->SetSwitchInput(1);
    const int before = m->index;
    s.f.Step(1);
    if (m->index != before) {
      visited.push_back(m->index);
      frameOfSwitch.push_back(frame);
    }
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 0}));
  // Gaps are only checked from below. The small tolerance is for rounding, as 15 frame lengths in
  // floating point may come out a hair under 0.5 s.
  for (size_t i = 1; i < frameOfSwitch.size(); ++i)
    EXPECT_GE((frameOfSwitch[i] - frameOfSwitch[i - 1]) * engine::test::SceneFixture::kFrame, m->switchRate - 1e-4f);

  // Backward from slot 0 wraps to the last slot.
  m->SetSwitchInput(0);
  // Fifteen idle frames let the switch rate run out after the last forward switch; without them
  // the single backward frame below could fall inside the waiting time and be ignored.
  s.f.Step(15);
  m->SetSwitchInput(-1);
  s.f.Step(1);
  EXPECT_EQ(m->index, 3);
  m->SetSwitchInput(0);
  EXPECT_TRUE(shooter->GetComponent<Animator>()->GetBool("isHoldingWeapon"));
  EXPECT_TRUE(WeaponTestScene::GunNamed(shooter, "RocketLauncher")->entity().activeSelf());
  EXPECT_FALSE(WeaponTestScene::GunNamed(shooter, "Pistol")->entity().activeSelf());
}

TEST(WeaponManager, WithSwitchingLockedAGunStaysUntilTheFistsAreSelectedOnce) {
  WeaponTestScene s;
  Json root = WeaponTestScene::CharacterJson(ThreeGuns(), true, {1, 2});
  // CharacterJson lists the Animator first, so component 1 is the WeaponManager. Reordering that
  // list would send these two fields to the wrong component.
  root["components"][1]["fields"]["canSwitch"] = false;
  root["components"][1]["fields"]["index"] = 1;
  Entity* shooter = s.Spawn(root);
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  m->index = 1;
  // Thirty frames are 1 s, twice the switch rate, so the rate limit cannot be the reason why the
  // gun stays.
  for (int i = 0; i < 30; ++i) {
    m->SetSwitchInput(1);
    s.f.Step(1);
  }
  EXPECT_EQ(m->index, 1) << "input cannot switch";
  // Switching from code still works while input is locked. Once a frame has run with the fists
  // selected the lock is lifted for good, and after another 15 frames input moves from slot 0 to
  // 1.
  m->index = 0;
  m->Switch();
  s.f.Step(1);
  EXPECT_TRUE(m->canSwitch);
  s.f.Step(15);
  m->SetSwitchInput(1);
  s.f.Step(1);
  EXPECT_EQ(m->index, 1);
}

TEST(WeaponManager, PutsTheWeaponAwayWhileAnAbilityOrVehicleHoldsTheBodyAndTakesItOutAfter) {
  // Each flag gets a fresh scene, so no remembered slot or switch time carries over from the
  // previous one.
  for (const char* flag : {"isCrawling", "isGliding", "grapple", "DriveCar", "DriveBike"}) {
    SCOPED_TRACE(flag);
    WeaponTestScene s;
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {1, 2}));
    WeaponManager* m = WeaponTestScene::Manager(shooter);
    auto* animator = shooter->GetComponent<Animator>();
    s.f.Step(1);
    m->index = 2;
    m->Switch();
    animator->SetBool(flag, true);
    s.f.Step(1);
    EXPECT_EQ(m->index, 0);
    EXPECT_FALSE(animator->GetBool("isHoldingWeapon"));
    EXPECT_FALSE(WeaponTestScene::GunNamed(shooter, "Rifle")->entity().activeSelf());
    // The manager must remember slot 2 from the moment of putting away. If it stored the slot anew
    // in each of these frames, it would overwrite 2 with 0 and have nothing to restore.
    s.f.Step(10);
    EXPECT_EQ(m->index, 0) << "stays away while the state lasts";
    animator->SetBool(flag, false);
    s.f.Step(1);
    EXPECT_EQ(m->index, 2);
    EXPECT_TRUE(animator->GetBool("isHoldingWeapon"));
  }
}

TEST(WeaponManager, DisableAllWeaponsOutsideAPutAwayStateIsUndoneInTheNextFrame) {
  WeaponTestScene s;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {1}));
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  s.f.Step(1);
  m->index = 1;
  m->Switch();
  // The fists are selected at once, but with none of the put-away flags set the next update brings
  // slot 1 back. Calling this alone therefore does not disarm a character for longer than a frame.
  m->DisableAllWeapons();
  EXPECT_EQ(m->index, 0);
  s.f.Step(1);
  EXPECT_EQ(m->index, 1);
}

TEST(WeaponManager, TheHudShowsFistOrTheGunWithItsRoundsForThePlayerOnly) {
  for (bool player : {true, false}) {
    SCOPED_TRACE(player ? "player" : "pedestrian");
    WeaponTestScene s;
    Json root = WeaponTestScene::CharacterJson(ThreeGuns(), true, {2});
    // This component is the sole difference between the two runs, so it is what makes a character
    // the player for the HUD.
    if (player) root["components"].push_back({{"type", "ThirdPersonUserControl"}});
    // A marker set before the spawn: a pedestrian that wrote to the shared label even once would
    // replace it.
    s.weaponText->text = "untouched";
    Entity* shooter = s.Spawn(root);
    WeaponManager* m = WeaponTestScene::Manager(shooter);
    s.f.Step(2);
    EXPECT_EQ(s.weaponText->text, player ? "Fist" : "untouched");
    m->index = 1;
    m->Switch();
    Gun* rifle = WeaponTestScene::GunNamed(shooter, "Rifle");
    // 7 and 21 differ from the 30 and 90 the gun starts with, so the label must show the current
    // counts.
    rifle->bulletsInCurrentMag = 7;
    rifle->totalBullets = 21;
    s.f.Step(1);
    EXPECT_EQ(s.weaponText->text, player ? "Rifle  7/21" : "untouched");
    EXPECT_EQ(m->weaponText(), player ? "Rifle  7/21" : "Rifle") << "pedestrians keep only the name";
  }
}

TEST(WeaponManager, TheRandomStartWeaponIsNeverTheFirstChildAndNeedsTwoChildren) {
  // Three children: draws cover 1..2, never 0 (the fists).
  std::set<int> drawn;
  for (int seed = 1; seed <= 40; ++seed) {
    // Seeded before the character exists, so its draw is repeatable. The drawn child index can be
    // read back from `startWeaponIndices`, which starts out empty here.
    Random::InitState(seed);
    WeaponTestScene s;
    TestGun pistol, rifle;
    pistol.name = "Pistol";
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({pistol, rifle}, true, {}, true));
    WeaponManager* m = WeaponTestScene::Manager(shooter);
    s.f.Step(1);
    ASSERT_EQ(m->startWeaponIndices.size(), 1u);
    drawn.insert(m->startWeaponIndices[0]);
    EXPECT_EQ(m->equippedWeapons.size(), 2u);
  }
  EXPECT_EQ(drawn, (std::set<int>{1, 2}));

  // One child (only the fists) or none: no draw, no weapon, nothing selected that is not there.
  for (bool fists : {true, false}) {
    WeaponTestScene s;
    // Draws run from 1 to the number of children minus 1. With one child or none that range is
    // empty, so the manager has to skip the draw even though the random start is switched on.
    Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({}, fists, {}, true));
    WeaponManager* m = WeaponTestScene::Manager(shooter);
    s.f.Step(2);
    EXPECT_TRUE(m->startWeaponIndices.empty());
    EXPECT_EQ(m->equippedWeapons.size(), fists ? 1u : 0u);
    EXPECT_FALSE(m->holdingWeapon());
    EXPECT_EQ(m->weaponText(), "Fist");
  }
}

TEST(WeaponManager, TheArmedRollMadeInAnotherComponentsAwakeIsSeenWhateverTheOrder) {
  RegisterType<ArmedRoll>();
  WeaponTestScene s;
  Json root = WeaponTestScene::CharacterJson(ThreeGuns(), true);
  // The roll comes after the manager, so its Awake runs after the manager's.
  root["components"].push_back({{"type", "ArmedRoll"}});
  Entity* shooter = s.Spawn(root);
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  // Already true before the first frame, so every Awake ran during the spawn. The manager's own
  // Awake came too early to see the flag; it can only act on it afterwards, as the two carried
  // entries below show.
  ASSERT_TRUE(m->setectRandomWeaponOnStart);
  s.f.Step(1);
  EXPECT_EQ(m->equippedWeapons.size(), 2u) << "armed: fists and one gun";
}

TEST(WeaponManager, ASlotPastAShrunkenListFallsBackToTheFists) {
  WeaponTestScene s;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {1, 2}));
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  auto* animator = shooter->GetComponent<Animator>();
  s.f.Step(1);
  m->index = 2;
  m->Switch();
  animator->SetBool("isGliding", true);
  s.f.Step(1);
  // While put away a gun leaves the carried list (a pickup swap): slot 2 no longer exists.
  m->equippedWeapons.pop_back();
  // The list is now fists and pistol, with valid slots 0 and 1, while the remembered slot is still
  // 2. Restoring it unchecked would index past the end.
  animator->SetBool("isGliding", false);
  s.f.Step(1);
  EXPECT_EQ(m->index, 0);
  EXPECT_FALSE(m->holdingWeapon());
  // A second frame shows that the lost slot is forgotten and not tried again.
  s.f.Step(1);
  EXPECT_EQ(m->index, 0);
}

TEST(WeaponManager, AReloadEventWithTheFistsSelectedChangesNothing) {
  WeaponTestScene s;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {1}));
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  s.f.Step(1);
  Gun* pistol = WeaponTestScene::GunNamed(shooter, "Pistol");
  // An empty magazine with 90 spare rounds is where a reload would show, so a count still at 0
  // proves that the carried but unselected pistol was not touched.
  pistol->bulletsInCurrentMag = 0;
  ASSERT_EQ(m->index, 0);
  m->Reload();
  EXPECT_EQ(pistol->bulletsInCurrentMag, 0);
  EXPECT_EQ(m->selectedGun(), nullptr);
}

TEST(WeaponManager, StartIndicesOutsideTheHolderAreSkippedWithOneLogLine) {
  WeaponTestScene s;
  // The holder has children 0 to 3, so 7 and -1 are skipped and 2 is the rifle. Skipped entries
  // leave no gap: the rifle lands in slot 1, right behind the fists.
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson(ThreeGuns(), true, {7, -1, 2}));
  WeaponManager* m = WeaponTestScene::Manager(shooter);
  s.f.Step(1);
  ASSERT_EQ(m->equippedWeapons.size(), 2u);
  EXPECT_EQ(m->equippedWeapons[1].get()->name, "Rifle");
  int lines = 0;
  // Each matching line adds 1. Two indices are bad, yet a single line is expected, so the message
  // is per character and not per index.
  for (const auto& line : Log::Lines()) lines += line.text.find("start weapon index") != std::string::npos;
  EXPECT_EQ(lines, 1);
}
