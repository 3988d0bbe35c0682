// Guns, bullets, shells and the weapon manager.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/weapons/BoneAttachment.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponManager.h"

namespace game {

void RegisterWeaponTypes() {
  engine::RegisterType<Gun>();
  engine::RegisterType<Bullet>();
  engine::RegisterType<WeaponManager>();
  engine::RegisterType<BoneAttachment>();
}

}  // namespace game
