// Equipping and pickups, the rocket warhead.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterPickupTypes() {
}

}  // namespace game
