/*
 * Finds the hero once at creation, then measures the straight-line distance to it every frame to
 * decide whether the pickup stays.
 */
#include "game/weapons/IdentifiableGun.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"

namespace game {

using namespace engine;

void IdentifiableGun::Reflect(TypeBuilder<IdentifiableGun>& t) {
  t.field("weaponName", &IdentifiableGun::weaponName)
      .field("totalBullets", &IdentifiableGun::totalBullets)
      .field("bulletsInCurrentMag", &IdentifiableGun::bulletsInCurrentMag)
      .field("destroyDistance", &IdentifiableGun::destroyDistance);
}

void IdentifiableGun::Awake() {
  if (Entity* hero = World::Current().FindWithTag("Player")) playerTransform = &hero->transform();
}

void IdentifiableGun::Update() {
  Transform* hero = playerTransform.get();
  // If no hero was found at creation, or it has since been destroyed, the pickup stays; the search
  // is not repeated.
  if (hero == nullptr) return;
  if (Vector3::Distance(transform().position(), hero->position()) > destroyDistance) World::Current().Destroy(&entity());
}

}  // namespace game
