// Grapple swing with its rope and spring, gliding, the laser.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterSwingTypes() {
}

}  // namespace game
