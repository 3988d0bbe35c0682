/*
 * Keeps the list of weapons a character carries and which one is active. Awake collects the
 * holder's children, Start adds the start weapons, and from then on a change of weapon means
 * setting `index` and calling Switch(), which does the activating, the dropping and the labelling
 * in one place. Input, put-away, restore and GiveWeapon all go through it, so each of them also
 * restarts the switch timer. `previousWeaponIndex` carries the slot from a put-away to the later
 * restore in Update.
 */
#include "game/weapons/WeaponManager.h"

#include "engine/animation/Animator.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/ui/GameplayUIHandler.h"

namespace game {

using namespace engine;

namespace {

// A substring match on the entity name, case-sensitive; null counts as not fists, so callers can
// pass an empty selection.
bool IsFists(const Entity* e) { return e != nullptr && e->name.find("Empty") != std::string::npos; }

// The animator states during which no weapon is held.
constexpr const char* kPutAwayFlags[] = {"isCrawling", "isGliding", "grapple", "DriveBike", "DriveCar"};

}  // namespace

void WeaponManager::Reflect(TypeBuilder<WeaponManager>& t) {
  t.field("setectRandomWeaponOnStart", &WeaponManager::setectRandomWeaponOnStart)
      .field("switchWeap", &WeaponManager::switchWeap)
      .field("weaponHolder", &WeaponManager::weaponHolder)
      .field("totalWeapons", &WeaponManager::totalWeapons)
      .field("equippedWeapons", &WeaponManager::equippedWeapons)
      .field("startWeaponIndices", &WeaponManager::startWeaponIndices)
      .field("isHoldingWeapon", &WeaponManager::isHoldingWeapon)
      .field("currentGunType", &WeaponManager::currentGunType)
      .field("previousWeaponIndex", &WeaponManager::previousWeaponIndex)
      .field("canSwitch", &WeaponManager::canSwitch)
      .field("switchRate", &WeaponManager::switchRate)
      .field("timeCounter", &WeaponManager::timeCounter)
      .field("index", &WeaponManager::index)
      .method("Switch", &WeaponManager::Switch)
      .method("DisableAllWeapons", &WeaponManager::DisableAllWeapons)
      .method("Reload", &WeaponManager::Reload)
      .method("SetSwitchInput", &WeaponManager::SetSwitchInput)
      .method("GiveWeapon", &WeaponManager::GiveWeapon);
}

// Both lists are registered fields and may already hold entries, so they are rebuilt from the
// holder here.
void WeaponManager::Awake() {
  animator = GetComponent<Animator>();
  totalWeapons.clear();
  equippedWeapons.clear();
  if (Transform* holder = weaponHolder.get()) {
    // Copy first: deactivating does not reorder children, but keep the walk independent of it.
    const std::vector<Transform*> children = holder->children();
    for (Transform* child : children) {
      Entity& weapon = child->entity();
      // Switch() touches carried entries only, so a weapon that is never carried has to be turned
      // off here.
      weapon.SetActive(false);
      totalWeapons.emplace_back(&weapon);
      if (IsFists(&weapon)) equippedWeapons.emplace_back(&weapon);
    }
  }
}

void WeaponManager::Start() {
  const int count = static_cast<int>(totalWeapons.size());
  // The random weapon is never child 0 (the fists); with fewer than two children there is none.
  if (setectRandomWeaponOnStart && count >= 2) startWeaponIndices.push_back(Random::Range(1, count - 1));
  for (int entry : startWeaponIndices) {
    // Valid entries run from 0 to count - 1; with 4 weapons, 4 and -1 are skipped. Later bad
    // entries are skipped silently once one has been logged.
    if (entry < 0 || entry >= count) {
      if (!badIndexLogged) {
        Log::Warning("WeaponManager on '" + entity().name + "': start weapon index " + std::to_string(entry) +
                     " is outside the " + std::to_string(count) + " weapons under the holder; skipped");
        badIndexLogged = true;
      }
      continue;
    }
    Entity* weapon = totalWeapons[static_cast<size_t>(entry)].get();
    if (weapon == nullptr) continue;
    // The fists are already carried from Awake and an index may be listed twice; a second copy
    // would take up two slots when stepping through the weapons.
    bool carried = false;
    for (const auto& e : equippedWeapons) carried = carried || e.get() == weapon;
    if (!carried) equippedWeapons.emplace_back(weapon);
  }
  Switch();
}

// Null for an index out of range as well as for an entry whose entity is gone, so callers must
// check.
Entity* WeaponManager::selectedWeapon() const {
  if (index < 0 || index >= static_cast<int>(equippedWeapons.size())) return nullptr;
  return equippedWeapons[static_cast<size_t>(index)].get();
}

Gun* WeaponManager::selectedGun() const {
  Entity* e = selectedWeapon();
  return e != nullptr ? e->GetComponent<Gun>() : nullptr;
}

bool WeaponManager::IsPlayer() const { return GetComponent<ThirdPersonUserControl>() != nullptr; }

void WeaponManager::ShowOnHud(const std::string& label) {
  if (GameplayUIHandler* hud = GameplayUIHandler::Instance())
    if (Text* t = hud->weaponNameText.get()) t->text = label;
}

// Turns everything off before turning one entry on, which keeps a single carried entry active
// whatever `index` was before. Callers set `index` first; this method corrects it if needed.
void WeaponManager::Switch() {
  bool removed = false;
  for (size_t i = 0; i < equippedWeapons.size();) {
    Entity* e = equippedWeapons[i].get();
    if (e != nullptr) e->SetActive(false);
    Gun* gun = e != nullptr ? e->GetComponent<Gun>() : nullptr;
    // Destroyed entries go as well: they can never be selected again.
    if (e == nullptr || (gun != nullptr && gun->bulletsInCurrentMag == 0 && gun->totalBullets == 0)) {
      // `i` stays put after an erase because the next entry has moved into its place.
      equippedWeapons.erase(equippedWeapons.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
    } else {
      ++i;
    }
  }
  // An erase shifts later slots, so the old index may name another weapon. With fists, A and B
  // carried and B selected (2), dropping A moves B to 1; the selection falls back to slot 0
  // instead.
  if (removed) index = 0;
  // The list may have shrunk since `index` was chosen (a restore after a put-away, a pickup swap).
  if (index < 0 || index >= static_cast<int>(equippedWeapons.size())) index = 0;

  isHoldingWeapon = false;
  text = "Fist";
  if (Entity* selected = selectedWeapon()) {
    selected->SetActive(true);
    if (!IsFists(selected)) {
      isHoldingWeapon = true;
      if (Gun* gun = selected->GetComponent<Gun>()) {
        // With fists `currentGunType` keeps the type of the last gun, so read it together with
        // `isHoldingWeapon`.
        currentGunType = gun->gunType;
        text = gun->weaponName;
      } else {
        text = selected->name;
      }
    }
  }
  if (IsPlayer()) ShowOnHud(text);
  if (Animator* a = animator.get())
    if (a->HasParameter("isHoldingWeapon")) a->SetBool("isHoldingWeapon", isHoldingWeapon);
  timeCounter = 0;
}

void WeaponManager::FinalizeSwitching() {
  const int slots = static_cast<int>(equippedWeapons.size());
  if (slots == 0) return;
  if (switchWeap > 0) {
    // With three slots, next from 2 gives 0 and previous from 0 gives 2. The input is not cleared
    // here, so a value that stays set steps again after `switchRate`.
    index = index >= slots - 1 ? 0 : index + 1;
    Switch();
  } else if (switchWeap < 0) {
    index = index <= 0 ? slots - 1 : index - 1;
    Switch();
  }
}

// The weapon stays away only while a put-away flag holds: Update restores the remembered slot on
// the first frame without one.
void WeaponManager::DisableAllWeapons() {
  previousWeaponIndex = index;
  index = 0;
  Switch();
}

void WeaponManager::Reload() {
  // The reload animation can finish after the weapon was put away or switched to the fists.
  if (Gun* gun = selectedGun()) gun->Reload();
}

void WeaponManager::UpdateGunDetailsUI() {
  if (!IsPlayer()) return;
  if (index < 0 || index >= static_cast<int>(equippedWeapons.size())) index = 0;
  Entity* selected = selectedWeapon();
  Gun* gun = selected != nullptr && !IsFists(selected) ? selected->GetComponent<Gun>() : nullptr;
  if (gun != nullptr) {
    // A gun named Pistol with 8 rounds loaded and 24 in reserve reads "Pistol  8/24".
    text = gun->weaponName + "  " + std::to_string(gun->bulletsInCurrentMag) + "/" + std::to_string(gun->totalBullets);
  } else {
    text = "Fist";
  }
  ShowOnHud(text);
}

void WeaponManager::GiveWeapon(std::string weaponName) {
  for (const auto& w : totalWeapons) {
    Entity* weapon = w.get();
    // The first match in holder order wins, so a name contained in several weapons picks the
    // earliest child.
    if (weapon == nullptr || IsFists(weapon) || weapon->name.find(weaponName) == std::string::npos) continue;
    int slot = -1;
    for (size_t i = 0; i < equippedWeapons.size(); ++i)
      if (equippedWeapons[i].get() == weapon) slot = static_cast<int>(i);
    if (slot < 0) {
      equippedWeapons.emplace_back(weapon);
      slot = static_cast<int>(equippedWeapons.size()) - 1;
    }
    // Selects without waiting for the switch timer. If a put-away flag is set, the next Update
    // puts the weapon away and remembers this slot.
    index = slot;
    Switch();
    return;
  }
  Log::Warning("WeaponManager on '" + entity().name + "': no weapon named like '" + weaponName + "' under the holder");
}

void WeaponManager::Update() {
  UpdateGunDetailsUI();
  // The timer stops growing once it reaches `switchRate`; from then on the first switch input is
  // taken at once.
  if (timeCounter < switchRate) timeCounter += Time::deltaTime();
  if (canSwitch && timeCounter >= switchRate) FinalizeSwitching();
  if (IsFists(selectedWeapon())) canSwitch = true;

  bool putAway = false;
  if (Animator* a = animator.get())
    for (const char* flag : kPutAwayFlags) putAway = putAway || (a->HasParameter(flag) && a->GetBool(flag));
  // Runs after the input step, so a switch made while crawling is undone in the same frame but
  // remembered: stepping from slot 0 to 1 stores 1 as the slot to restore. The test on `index`
  // keeps Switch() from running, and restarting the timer, on every frame of the put-away.
  if (putAway) {
    if (index != 0) {
      previousWeaponIndex = index;
      index = 0;
      Switch();
    }
  } else if (previousWeaponIndex != 0) {
    index = previousWeaponIndex;
    // Cleared so the restore happens once; otherwise this slot would be forced again each frame
    // and no other weapon could stay selected.
    previousWeaponIndex = 0;
    Switch();
  }
}

}  // namespace game
