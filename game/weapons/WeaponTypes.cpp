// Guns, bullets, shells and the weapon manager.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterWeaponTypes() {
}

}  // namespace game
