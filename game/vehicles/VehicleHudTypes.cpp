// The vehicle HUD and the maps.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterVehicleHudTypes() {
}

}  // namespace game
