#pragma once
// A weapon lying in the street as a pickup: which weapon it is (its name is matched against the
// names of the weapon entities under the hero's holder) and the ammunition it carries. The
// pickup removes itself once the hero is farther away than `destroyDistance`.

#include <string>

#include "engine/core/Reflect.h"

namespace game {

class IdentifiableGun : public engine::Component {
 public:
  std::string weaponName;      // weapon kind, e.g. "Pistol" (default empty: matches every weapon)
  int totalBullets = 0;        // rounds in reserve handed to the weapon (default 0)
  int bulletsInCurrentMag = 0;  // rounds in the magazine handed to the weapon (default 0)
  float destroyDistance = 150;  // m, the pickup is removed beyond this distance from the hero (default 150)

  static void Reflect(engine::TypeBuilder<IdentifiableGun>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::Transform> playerTransform;  // the entity tagged "Player", found at creation
};

}  // namespace game
