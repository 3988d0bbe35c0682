// Equipping and pickups, the rocket warhead.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/weapons/EquippingAndUnequipping.h"
#include "game/weapons/IdentifiableGun.h"
#include "game/weapons/PickupUIRotator.h"
#include "game/weapons/WarheadRPG.h"

namespace game {

// Nothing here runs by itself: the function has to be called for these registrations to happen,
// and a new component of this group needs its own line.
void RegisterPickupTypes() {
  engine::RegisterType<EquippingAndUnequipping>();
  engine::RegisterType<IdentifiableGun>();
  engine::RegisterType<PickupUIRotator>();
  engine::RegisterType<WarheadRPG>();
}

}  // namespace game
