// The vehicle HUD and the maps.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/vehicles/GameUI.h"
#include "game/vehicles/MoveMap.h"

namespace game {

void RegisterVehicleHudTypes() {
  engine::RegisterType<GameUI>();
  engine::RegisterType<MoveMap>();
}

}  // namespace game
