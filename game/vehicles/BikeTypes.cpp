// Bike dynamics.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/vehicles/BikeControl.h"

namespace game {

void RegisterBikeTypes() {
  engine::RegisterType<BikeControl>();
}

}  // namespace game
