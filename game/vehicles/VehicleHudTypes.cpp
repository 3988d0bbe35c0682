// The vehicle HUD and the maps.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/vehicles/GameUI.h"
#include "game/vehicles/MapIcon.h"
#include "game/vehicles/MapMarker.h"
#include "game/vehicles/MoveMap.h"

namespace game {

void RegisterVehicleHudTypes() {
  engine::RegisterType<GameUI>();
  engine::RegisterType<MoveMap>();
  engine::RegisterType<MapIcon>();
  engine::RegisterType<MapMarker>();
}

}  // namespace game
