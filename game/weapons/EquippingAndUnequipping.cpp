/*
 * Searches a sphere around the hero each frame and turns the first collider found into coins or a
 * carried weapon. Taking a weapon runs from Update through EquipWeapon; when that weapon is
 * already carried, Unequip and InstantiateWeapon first put the old one back into the world.
 * Ammunition travels with it, from pickup to Gun and from Gun to the new pickup, so the old count
 * must be saved before the new one is written. The carried list belongs to the WeaponManager and
 * is edited here directly, while justDropped keeps fresh drops out of the search.
 */
#include "game/weapons/EquippingAndUnequipping.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/weapons/Gun.h"
#include "game/weapons/IdentifiableGun.h"
#include "game/weapons/WeaponManager.h"

namespace game {

using namespace engine;

namespace {

constexpr float kDropDistance = 1;  // m ahead of the hero where a given-up weapon lands

// The weapon name a pickup template's IdentifiableGun carries; false when it has none.
bool TemplateWeaponName(const Template& t, std::string& name) {
  // Reads the template's data instead of an instance, so the weapon kind is known before anything
  // is spawned.
  const Json& comps = t.root().value("components", Json::array());
  if (!comps.is_array()) return false;
  for (const Json& c : comps) {
    if (!c.is_object() || c.value("type", std::string()) != "IdentifiableGun") continue;
    const Json fields = c.value("fields", Json::object());
    // The first IdentifiableGun decides. If its fields are missing or are not an object, the name
    // comes back empty and the result is still true.
    name = fields.is_object() ? fields.value("weaponName", std::string()) : std::string();
    return true;
  }
  return false;
}

// A collider may sit on a child of the pickup, while justDropped holds the spawned top entity, so
// both sides are compared by root.
Entity* RootOf(Entity* e) { return e == nullptr ? nullptr : &e->transform().root()->entity(); }

}  // namespace

void EquippingAndUnequipping::Reflect(TypeBuilder<EquippingAndUnequipping>& t) {
  t.field("autoEquip", &EquippingAndUnequipping::autoEquip)
      .field("canEquip", &EquippingAndUnequipping::canEquip)
      .field("canUnequip", &EquippingAndUnequipping::canUnequip)
      .field("maxEquippedWeapon", &EquippingAndUnequipping::maxEquippedWeapon)
      .field("unequipableWeapons", &EquippingAndUnequipping::unequipableWeapons)
      .field("detectionRadius", &EquippingAndUnequipping::detectionRadius)
      .field("detectionOffset", &EquippingAndUnequipping::detectionOffset)
      .field("detectableLayers", &EquippingAndUnequipping::detectableLayers)
      .method("UnEquipWeapon", &EquippingAndUnequipping::UnEquipWeapon);
}

void EquippingAndUnequipping::Awake() {
  weaponManager = GetComponent<WeaponManager>();
  canEquip = true;
}

void EquippingAndUnequipping::Update() {
  if (!canEquip) return;
  const std::vector<Collider*> found =
      Physics::OverlapSphere(transform().position() + detectionOffset, detectionRadius, detectableLayers);
  // Has to run before the empty check: an empty sphere is the clearest sign that the drops were
  // left, and it clears the whole list.
  ForgetLeftDrops(found);
  if (found.empty()) return;
  Entity* touched = &found.front()->entity();
  if (IsJustDropped(touched)) return;

  if (touched->CompareTag("CashPickup")) {
    World::Current().Destroy(touched);
    lastCash = Random::Range(kMinCash, kMaxCash);
    // Without a preferences manager the cash still disappears and lastCash is set, but no balance
    // is written.
    if (PlayerPrefsManager* prefs = PlayerPrefsManager::Instance())
      prefs->SetPrefs(prefs->coinPrefName, prefs->GetPrefs(prefs->coinPrefName) + lastCash);
    return;
  }
  if (IdentifiableGun* pickup = touched->GetComponent<IdentifiableGun>(); pickup != nullptr && autoEquip)
    EquipWeapon(touched, pickup->weaponName);
}

void EquippingAndUnequipping::EquipWeapon(Entity* equipable, std::string equipableName) {
  WeaponManager* manager = weaponManager.get();
  // A pickup already taken stays in the world until its pending destroy is carried out; this check
  // stops it from being taken twice.
  if (manager == nullptr || equipable == nullptr || equipable->destroyPending()) return;
  if (equipableName.empty()) {
    // An empty name is contained in every weapon's name, the fists' included: refuse it.
    Log::Warning("EquippingAndUnequipping: pickup '" + equipable->name + "' names no weapon; ignored");
    return;
  }
  // With a limit of 3, a list of 3 still accepts the pickup and grows to 4; a list of 4 gives up
  // one weapon first.
  if (static_cast<int>(manager->equippedWeapons.size()) > maxEquippedWeapon) {
    // Make room; the pickup stays and is taken in a later frame.
    UnEquipWeapon();
    return;
  }
  // Loops over a copy, because Unequip calls the manager's Switch() and the loop must stay valid
  // whatever that does to the list.
  const std::vector<Ref<Entity>> total = manager->totalWeapons;
  for (const Ref<Entity>& w : total) {
    Entity* weapon = w.get();
    // The match is by substring: a pickup named "Pistol" fits a weapon entity named "Pistol_01".
    if (weapon == nullptr || weapon->name.find(equipableName) == std::string::npos) continue;
    // Does nothing unless this weapon is already carried. It must come before the ammunition copy:
    // if the gun holds 5 rounds and the pickup 7, the drop gets the 5 and the gun then gets the 7.
    // In the reverse order the drop would also carry 7.
    Unequip(weapon, equipableName);
    UpdateStatusOfEquipped(weapon, equipable);
    manager->equippedWeapons.emplace_back(weapon);
    World::Current().Destroy(equipable);
  }
}

void EquippingAndUnequipping::UnEquipWeapon() {
  WeaponManager* manager = weaponManager.get();
  if (manager == nullptr) return;
  // The order of totalWeapons decides which weapon goes first, not the order in which weapons were
  // picked up.
  for (const Ref<Entity>& w : manager->totalWeapons) {
    Entity* weapon = w.get();
    if (weapon == nullptr || weapon->name == "Empty") continue;
    const auto& carried = manager->equippedWeapons;
    if (std::find(carried.begin(), carried.end(), w) == carried.end()) continue;
    Unequip(weapon, weapon->name);
    return;
  }
}

void EquippingAndUnequipping::Unequip(Entity* toBeUnequipped, std::string weaponName) {
  WeaponManager* manager = weaponManager.get();
  if (manager == nullptr || toBeUnequipped == nullptr) return;
  auto carried = [&] {
    return std::find_if(manager->equippedWeapons.begin(), manager->equippedWeapons.end(),
                        [&](const Ref<Entity>& e) { return e.get() == toBeUnequipped; });
  };
  if (carried() == manager->equippedWeapons.end()) return;
  manager->index = 0;
  manager->Switch();
  // Switch() may already have dropped the gun from the list (out of ammunition): look again.
  if (auto it = carried(); it != manager->equippedWeapons.end()) manager->equippedWeapons.erase(it);
  // With canUnequip off the weapon still leaves the carried list, but no pickup appears.
  if (canUnequip) InstantiateWeapon(toBeUnequipped, weaponName);
}

void EquippingAndUnequipping::InstantiateWeapon(Entity* weaponInList, std::string weaponName) {
  const Vector3 at = transform().position() + transform().forward() * kDropDistance;
  for (const TemplateRef& ref : unequipableWeapons) {
    const auto t = ref.get();
    std::string kind;
    // Here the weapon's name must contain the template's kind. The loop does not stop at a match,
    // so kinds should not contain one another: "Rifle" and "SniperRifle" would both spawn for a
    // sniper rifle.
    if (!t || !TemplateWeaponName(*t, kind) || weaponName.find(kind) == std::string::npos) continue;
    Entity* copy = World::Current().Instantiate(*t, at, Quaternion::identity);
    if (copy == nullptr) continue;
    UpdateStatusOfUnequipped(weaponInList, copy);
    // Keeps the next search from taking the drop straight back. If the drop does not touch the
    // sphere by then, it is forgotten at once and can be picked up normally.
    justDropped.emplace_back(copy);
    lastSpawned = copy;
  }
}

void EquippingAndUnequipping::UpdateStatusOfEquipped(Entity* weaponInList, Entity* toBeEquipped) {
  if (weaponInList == nullptr || toBeEquipped == nullptr) return;
  Gun* gun = weaponInList->GetComponent<Gun>();
  IdentifiableGun* pickup = toBeEquipped->GetComponent<IdentifiableGun>();
  if (gun == nullptr || pickup == nullptr) return;
  // Replaces the gun's counts instead of adding to them; rounds left in the gun from earlier are
  // not kept.
  gun->totalBullets = pickup->totalBullets;
  gun->bulletsInCurrentMag = pickup->bulletsInCurrentMag;
}

void EquippingAndUnequipping::UpdateStatusOfUnequipped(Entity* toBeUnequipped, Entity* pickupEntity) {
  if (toBeUnequipped == nullptr || pickupEntity == nullptr) return;
  Gun* gun = toBeUnequipped->GetComponent<Gun>();
  IdentifiableGun* pickup = pickupEntity->GetComponent<IdentifiableGun>();
  if (gun == nullptr || pickup == nullptr) return;
  pickup->totalBullets = gun->totalBullets;
  pickup->bulletsInCurrentMag = gun->bulletsInCurrentMag;
}

bool EquippingAndUnequipping::IsJustDropped(const Entity* e) const {
  Entity* root = RootOf(const_cast<Entity*>(e));
  for (const Ref<Entity>& d : justDropped)
    if (d.get() == root) return true;
  return false;
}

void EquippingAndUnequipping::ForgetLeftDrops(const std::vector<Collider*>& inSphere) {
  if (justDropped.empty()) return;
  // A drop with several colliders stays listed until the last of them is out of the sphere. Drops
  // destroyed meanwhile read as null and are removed too.
  std::erase_if(justDropped, [&](const Ref<Entity>& d) {
    Entity* drop = d.get();
    if (drop == nullptr) return true;
    return std::none_of(inSphere.begin(), inSphere.end(),
                        [&](Collider* c) { return RootOf(&c->entity()) == drop; });
  });
}

}  // namespace game
