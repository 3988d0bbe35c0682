// Picking up in the street: cash adds 10 to 49 coins (both ends reachable) and goes in the same
// frame; a weapon pickup of a kind already carried swaps ammunition both ways and its drop is not
// taken straight back while the hero stands on it; over the carry limit the first gun is dropped
// and the pickup taken a frame later; without autoEquip nothing is taken; a pickup far from the
// hero removes itself; the hero's own sphere does not reach a gun dropped 1 m ahead.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "WeaponTestScene.h"
#include "engine/core/Assets.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/platform/SettingsStore.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/weapons/EquippingAndUnequipping.h"
#include "game/weapons/IdentifiableGun.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// On top of the base scene's floor and HUD this adds an in-memory settings store and a hero who
// searches for pickups. Start indices count the holder's children (0 fists, 1 pistol, 2 rifle, 3
// rocket launcher), while `manager->index` counts carried entries, so {2} puts the rifle in slot
// 1.
class PickupScene : public WeaponTestScene {
 public:
  explicit PickupScene(int maxEquipped = 2, bool autoEquip = true, float radius = 0.4f,
                       const std::vector<int>& startIndices = {}) {
    ProjectSettings::Get().Load(ContentPath("project.json"));  // the layer "Pickup"
    store = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store.get());
    prefs = f.Create("GameManager")->AddComponent<PlayerPrefsManager>();
    TestGun pistol, rifle, rocket;
    pistol.name = "Pistol";
    rifle.name = "Rifle";
    rocket.name = "RocketLauncher";
    Json hero = CharacterJson({pistol, rifle, rocket}, true, startIndices);
    hero["tag"] = "Player";
    hero["components"].push_back(
        {{"type", "EquippingAndUnequipping"},
         {"fields",
          {{"autoEquip", autoEquip},
           {"maxEquippedWeapon", maxEquipped},
           {"unequipableWeapons", {"Pickup_Pistol", "Pickup_Rifle", "Pickup_RocketLauncher"}},
           {"detectionRadius", radius},
           {"detectionOffset", {0, 0.6f, 0}},
           {"detectableLayers", {"Pickup"}}}}});
    // The local JSON named `hero` hides the member, hence `this->`.
    this->hero = Spawn(hero);
    equip = this->hero->GetComponent<EquippingAndUnequipping>();
    manager = Manager(this->hero);
    f.Step(1);
  }
  ~PickupScene() {
    // This body runs first, then the members are destroyed, then the base scene with its world.
    // `store` is therefore freed while the world still exists, and clearing the current pointer
    // here keeps that teardown from reaching a dead store.
    SettingsStore::SetCurrent(nullptr);
  }

  // Negative counts keep the template's own ammunition; 0 is a real value, so an empty gun can be
  // placed. Templates without an IdentifiableGun ignore both counts. The lookup result is
  // dereferenced directly, so the template name must exist in the library.
  Entity* Drop(const std::string& templateName, Vector3 at, int mag = -1, int reserve = -1) {
    Entity* e = f.world.Instantiate(*TemplateLibrary::Get().Find(templateName), at, Quaternion::identity);
    if (auto* id = e->GetComponent<IdentifiableGun>()) {
      if (mag >= 0) id->bulletsInCurrentMag = mag;
      if (reserve >= 0) id->totalBullets = reserve;
    }
    return e;
  }
  int Coins() { return prefs->GetPrefs(prefs->coinPrefName); }
  // Matches the carried entry's own name ("Rifle"), not the pickup template's ("Pickup_Rifle"),
  // and passes over entries whose reference has gone null.
  bool Carries(const std::string& name) const {
    for (const auto& w : manager->equippedWeapons)
      if (w.get() != nullptr && w->name == name) return true;
    return false;
  }
  // Counts pickups placed by a test and guns dropped by the hero alike, as long as they are still
  // in the world.
  std::vector<IdentifiableGun*> PickupsOf(const std::string& weapon) {
    std::vector<IdentifiableGun*> out;
    for (IdentifiableGun* g : f.world.FindObjectsOfType<IdentifiableGun>())
      if (g->weaponName == weapon) out.push_back(g);
    return out;
  }

  std::unique_ptr<SettingsStore> store;
  PlayerPrefsManager* prefs = nullptr;
  Entity* hero = nullptr;
  EquippingAndUnequipping* equip = nullptr;
  WeaponManager* manager = nullptr;
};

}  // namespace

TEST(Pickup, CashAddsTenToFortyNineCoinsInclusiveAndIsGoneInTheSameFrame) {
  PickupScene s;
  std::set<int> amounts;
  // There are 40 possible amounts. If they are equally likely, one given end is missed in 400
  // draws with a chance of (39/40)^400, about 0.00004, so the two reachability checks below
  // practically never fail by bad luck.
  for (int i = 0; i < 400; ++i) {
    const int before = s.Coins();
    Ref<Entity> cash = s.Drop("CashPickup", {0, 0, 0});
    s.f.Step(1);
    const int added = s.Coins() - before;
    ASSERT_GE(added, 10);
    ASSERT_LE(added, 49);
    ASSERT_EQ(added, s.equip->lastCashAmount());
    ASSERT_EQ(cash.get(), nullptr) << "the cash entity is removed at the end of the frame it was touched";
    amounts.insert(added);
  }
  EXPECT_TRUE(amounts.count(10)) << "the smallest amount is reachable";
  EXPECT_TRUE(amounts.count(49)) << "the largest amount is reachable";
}

TEST(Pickup, TouchingAGunAlreadyCarriedSwapsAmmunitionAndTheDropIsNotTakenBackUntilLeft) {
  // A sphere large enough to reach the drop point 1 m ahead: the drop lands inside it.
  PickupScene s(2, true, 1.2f, {2});
  Gun* rifle = WeaponTestScene::GunNamed(s.hero, "Rifle");
  ASSERT_TRUE(s.Carries("Rifle"));
  // Slot 1 is the rifle. Drawing it first gives the later check for index 0 something to prove,
  // since the fists are selected at start.
  WeaponTestScene::Draw(s.hero, 1);
  // 12/34 here and 25/60 on the pickup share no number, so each value shows which way it
  // travelled.
  rifle->bulletsInCurrentMag = 12;
  rifle->totalBullets = 34;

  Ref<Entity> touched = s.Drop("Pickup_Rifle", {0, 0, 0}, 25, 60);
  s.f.Step(1);
  EXPECT_EQ(touched.get(), nullptr);
  EXPECT_TRUE(s.Carries("Rifle"));
  EXPECT_EQ(rifle->bulletsInCurrentMag, 25);
  EXPECT_EQ(rifle->totalBullets, 60);
  EXPECT_EQ(s.manager->index, 0) << "the swap goes back to the fists";
  auto drops = s.PickupsOf("Rifle");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0]->bulletsInCurrentMag, 12) << "the dropped gun keeps its own ammunition";
  EXPECT_EQ(drops[0]->totalBullets, 34);
  EXPECT_NEAR(Vector3::Distance(drops[0]->transform().position(), {0, 0, 1}), 0, 1e-4f) << "1 m ahead";

  // Standing on the drop: it stays, no new pickup every frame.
  Ref<Entity> drop = &drops[0]->entity();
  // Swapping back every frame would go unnoticed by the count and the ammunition: after ten swaps
  // the rifle would hold 60 again with one pickup lying there. Each swap leaves a new entity,
  // though, so the reference to this very drop would be null.
  s.f.Step(10);
  EXPECT_NE(drop.get(), nullptr);
  EXPECT_EQ(s.PickupsOf("Rifle").size(), 1u);
  EXPECT_EQ(rifle->totalBullets, 60);

  // Walking off and back onto it takes it.
  s.hero->transform().SetPosition({0, 0, -5});
  // A frame has to run while the hero is away, 6 m from the drop; moving there and back between
  // two steps would never show him as having left.
  s.f.Step(1);
  s.hero->transform().SetPosition({0, 0, 0});
  s.f.Step(1);
  EXPECT_EQ(drop.get(), nullptr);
  EXPECT_EQ(rifle->totalBullets, 34);
}

TEST(Pickup, OverTheCarryLimitTheFirstGunIsDroppedAndThePickupTakenInALaterFrame) {
  PickupScene s(1, true, 0.4f, {1, 2});  // fists, pistol, rifle: 3 entries > 1
  Gun* rocket = WeaponTestScene::GunNamed(s.hero, "RocketLauncher");
  Ref<Entity> touched = s.Drop("Pickup_RocketLauncher", {0, 0, 0}, 1, 3);
  // The three frames go: 3 entries > 1, the pistol is dropped; 2 > 1, the rifle is dropped; 1 > 1
  // is false, so the launcher is taken and 2 entries remain.
  s.f.Step(1);
  EXPECT_FALSE(s.Carries("Pistol")) << "the first carried gun is given up";
  EXPECT_TRUE(s.Carries("Rifle"));
  EXPECT_EQ(s.PickupsOf("Pistol").size(), 1u);
  EXPECT_NE(touched.get(), nullptr) << "not taken in the frame that made room";
  s.f.Step(1);
  EXPECT_FALSE(s.Carries("Rifle")) << "still over the limit: the next gun goes";
  s.f.Step(1);
  EXPECT_EQ(touched.get(), nullptr);
  EXPECT_TRUE(s.Carries("RocketLauncher"));
  EXPECT_EQ(s.manager->equippedWeapons.size(), 2u) << "at the limit the pickup is taken (limit + 1 entries)";
  // The launcher started with 90 spare rounds from TestGun; 3 is the pickup's count, so the
  // pickup's ammunition replaces the gun's and is not added to it.
  EXPECT_EQ(rocket->totalBullets, 3);
}

TEST(Pickup, WithoutAutoEquipWeaponsStayButCashIsStillTaken) {
  PickupScene s(2, false);
  Ref<Entity> gun = s.Drop("Pickup_Pistol", {0, 0, 0});
  s.f.Step(5);
  EXPECT_NE(gun.get(), nullptr);
  EXPECT_FALSE(s.Carries("Pistol"));
  // Moved out of reach so that the cash is the only pickup the hero touches.
  gun->transform().SetPosition({10, 0, 0});
  const int before = s.Coins();
  s.Drop("CashPickup", {0, 0, 0});
  s.f.Step(1);
  EXPECT_GT(s.Coins(), before);
}

TEST(Pickup, AWeaponPickupFartherThanItsDestroyDistanceFromTheHeroRemovesItself) {
  PickupScene s;
  Ref<Entity> near = s.Drop("Pickup_Pistol", {0, 0, 20});
  Ref<Entity> far = s.Drop("Pickup_Pistol", {0, 0, 20});
  // Both lie 20 m from the hero, so only the limit differs: 20 < 25 stays, 20 > 15 goes.
  near->GetComponent<IdentifiableGun>()->destroyDistance = 25;
  far->GetComponent<IdentifiableGun>()->destroyDistance = 15;
  s.f.Step(2);
  EXPECT_NE(near.get(), nullptr);
  EXPECT_EQ(far.get(), nullptr);
}

TEST(Pickup, TheHerosPickUpSphereDoesNotReachAGunDroppedOneMetreAhead) {
  PickupScene s;
  Json fields;
  // Reads the search values from the real Hero template, not from this scene's own hero, so a
  // change to the content is tested too. Without the component `fields` stays null and the
  // assertion below stops the test.
  for (const Json& c : TemplateLibrary::Get().Find("Hero")->root()["components"])
    if (c.value("type", "") == "EquippingAndUnequipping") fields = c["fields"];
  ASSERT_TRUE(fields.is_object()) << "the hero carries the pick-up search";
  const float radius = fields["detectionRadius"].get<float>();
  const Vector3 offset{fields["detectionOffset"][0].get<float>(), fields["detectionOffset"][1].get<float>(),
                       fields["detectionOffset"][2].get<float>()};
  const LayerMask layers = LayerMask::GetMask({"Pickup"});
  for (const std::string kind : {"Pickup_Pistol", "Pickup_Rifle", "Pickup_RocketLauncher"}) {
    // A hero standing at (20, 0, 0) facing +Z: the drop lands at (20, 0, 1).
    Ref<Entity> drop = s.Drop(kind, {20, 0, 1});
    s.f.Step(1);
    EXPECT_TRUE(Physics::OverlapSphere(Vector3{20, 0, 0} + offset, radius, layers).empty()) << kind;
    // Guards the check above: with a wrong layer or no collider that one would find nothing and
    // pass for the wrong reason.
    EXPECT_FALSE(Physics::OverlapSphere(Vector3{20, 0, 1} + offset, radius, layers).empty()) << kind << " found when stood on";
    // Each kind is cleared away before the next is placed at the same spot, otherwise the leftover
    // would satisfy the second check.
    s.f.world.Destroy(drop.get());
    s.f.Step(1);
  }
}
