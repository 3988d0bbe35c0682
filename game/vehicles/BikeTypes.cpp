// Bike dynamics.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterBikeTypes() {
}

}  // namespace game
