#pragma once
// The weapons of one character (the hero or an armed pedestrian). Every weapon is a child entity
// of `weaponHolder`; one child whose name contains "Empty" stands for the bare fists and is slot 0
// of the carried list. Exactly one carried entry is active. The manager switches on the switch
// input at a limited rate, drops guns that are completely out of ammunition, puts the weapon away
// while the animator says the character crawls, glides, grapples or drives (and takes it out again
// afterwards), writes "isHoldingWeapon", and for the hero shows the weapon and its rounds on the HUD.
//
// Creation runs in two halves: the holder's children are collected when the component awakes,
// the start weapons (including the random one of `setectRandomWeaponOnStart`) are added and
// selected at Start, so that a component that sets the flag in its own Awake (the pedestrian
// behaviour's armed roll) is always seen, whatever the creation order.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/weapons/Gun.h"

namespace engine {
class Animator;
}

namespace game {

class WeaponManager : public engine::Component {
 public:
  bool setectRandomWeaponOnStart = false;          // at Start, carry one random weapon (not child 0)
  engine::Ref<engine::Transform> weaponHolder;     // parent of all weapon entities
  std::vector<engine::Ref<engine::Entity>> totalWeapons;     // state: the holder's children, in order
  std::vector<engine::Ref<engine::Entity>> equippedWeapons;  // state: carried, in switching order ("Empty" first)
  std::vector<int> startWeaponIndices;             // indices into totalWeapons carried from the start
  Gun::GunType currentGunType = Gun::GunType::Pistol;  // state: type of the last selected gun
  bool canSwitch = true;                           // switching by input allowed (set again on fists)
  float switchRate = 0.5f;                         // s, minimum time between two switches
  int index = 0;                                   // the selected slot in equippedWeapons

  /// Switch input of this frame: > 0 next weapon, < 0 previous, 0 none.
  void SetSwitchInput(float _switch) { switchWeap = _switch; }
  /// Deactivates every carried entry, drops empty guns (back to slot 0), activates the selected
  /// slot, updates "isHoldingWeapon", the HUD label (hero only) and restarts the switch timer.
  void Switch();
  /// Steps `index` by the switch input (wrapping) and calls Switch().
  void FinalizeSwitching();
  /// Remembers the selected slot and puts the weapon away (slot 0).
  void DisableAllWeapons();
  /// Called by the reload animation's event: refills the selected gun (nothing with fists).
  void Reload();
  /// Writes the HUD weapon label: "Fist", or the gun's name, two blanks, magazine "/" reserve.
  void UpdateGunDetailsUI();

  /// Carries the first weapon under the holder whose name contains `weaponName` (if not carried
  /// yet) and selects it. For scripts and scene events until weapons are picked up in the city.
  void GiveWeapon(std::string weaponName);

  /// The selected entry (null when the carried list is empty).
  engine::Entity* selectedWeapon() const;
  /// The Gun of the selected entry (null for fists).
  Gun* selectedGun() const;
  bool holdingWeapon() const { return isHoldingWeapon; }
  /// The label as last computed: for the hero the per-frame text with the rounds, for
  /// pedestrians (who show nothing) the name chosen by the last Switch().
  const std::string& weaponText() const { return text; }

  static void Reflect(engine::TypeBuilder<WeaponManager>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  bool IsPlayer() const;
  void ShowOnHud(const std::string& label);

  float switchWeap = 0;          // switch input of this frame
  bool isHoldingWeapon = false;  // the selected entry is a gun
  int previousWeaponIndex = 0;   // slot to restore after a put-away; 0 = nothing to restore
  float timeCounter = 0;         // s since the last switch; grows only while below switchRate
  std::string text = "Fist";     // the label text
  bool badIndexLogged = false;   // an out-of-range start index is reported once
  engine::Ref<engine::Animator> animator;  // the character's animator (same entity)
};

}  // namespace game
