#pragma once
// The hero's pick-up search, next to the WeaponManager. Every frame it looks at the first collider
// in a small sphere around the hero: cash (tag "CashPickup") adds 10 to 49 coins to the stored
// balance and disappears; a weapon pickup (IdentifiableGun) makes the matching weapon under the
// holder carried with the pickup's ammunition. A carried weapon that is given up (a second one of
// the same kind, or room made when the carried list is over `maxEquippedWeapon`) is dropped 1 m
// ahead of the hero as a new pickup with the weapon's own ammunition.
//
// A pickup the hero has just dropped is ignored until it has been out of the sphere once, so a
// drop that lands inside the sphere is not taken straight back the next frame.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Physics.h"

namespace game {

class WeaponManager;

class EquippingAndUnequipping : public engine::Component {
 public:
  static constexpr int kMinCash = 10;  // coins, smallest cash pickup
  static constexpr int kMaxCash = 49;  // coins, largest cash pickup (inclusive)

  bool autoEquip = false;                        // take weapon pickups on touch (default false: never)
  bool canEquip = true;                          // the pick-up search runs (set true at creation)
  bool canUnequip = true;                        // a weapon given up is dropped as a pickup (default true)
  int maxEquippedWeapon = 3;                     // carried-list size up to which a pickup is taken directly (default 3)
  std::vector<engine::TemplateRef> unequipableWeapons;  // pickup templates, one per weapon kind (default none)
  float detectionRadius = 0.4f;                  // m, pick-up sphere radius (default 0.4)
  engine::Vector3 detectionOffset{0, 0.6f, 0};   // m, sphere centre from the hero's position, world axes (default (0, 0.6, 0))
  engine::LayerMask detectableLayers;            // layers searched for pickups (default none)

  /// Takes the touched pickup `equipable` whose weapon name is `equipableName`.
  void EquipWeapon(engine::Entity* equipable, std::string equipableName);
  /// Gives up the first carried weapon that is not the fists (nothing when there is none).
  void UnEquipWeapon();
  /// Gives up one carried weapon entity: back to the fists, off the carried list, dropped as a pickup.
  void Unequip(engine::Entity* toBeUnequipped, std::string weaponName);
  /// Spawns the pickup of a given-up weapon 1 m ahead of the hero with the weapon's ammunition.
  void InstantiateWeapon(engine::Entity* weaponInList, std::string weaponName);
  /// Copies the pickup's ammunition into the weapon's Gun (when both exist).
  void UpdateStatusOfEquipped(engine::Entity* weaponInList, engine::Entity* toBeEquipped);
  /// Copies the given-up weapon's ammunition into the new pickup (when both exist).
  void UpdateStatusOfUnequipped(engine::Entity* toBeUnequipped, engine::Entity* pickup);

  /// Coins added by the last cash pickup (0 before any).
  int lastCashAmount() const { return lastCash; }
  /// The pickups dropped by the hero and not yet left (ignored by the search meanwhile).
  const std::vector<engine::Ref<engine::Entity>>& droppedPickups() const { return justDropped; }

  static void Reflect(engine::TypeBuilder<EquippingAndUnequipping>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool IsJustDropped(const engine::Entity* e) const;
  void ForgetLeftDrops(const std::vector<engine::Collider*>& inSphere);

  engine::Ref<WeaponManager> weaponManager;  // the manager on the same entity
  std::vector<engine::Ref<engine::Entity>> justDropped;  // drops still inside the sphere since dropped
  engine::Ref<engine::Entity> lastSpawned;  // the pickup spawned by the last InstantiateWeapon
  int lastCash = 0;
};

}  // namespace game
