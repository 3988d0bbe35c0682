// Entering and leaving vehicles.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

// Hands three vehicle types to the engine's type registry; a lookup there can find them only after
// this has run.
void RegisterEntryTypes() {
  engine::RegisterType<DriveVehicle>();
  engine::RegisterType<CarComponents>();
  engine::RegisterType<BikeComponents>();
}

}  // namespace game
