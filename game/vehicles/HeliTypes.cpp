// The helicopter and vehicle health.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/vehicles/HeliAudioManager.h"
#include "game/vehicles/HeliControls.h"
#include "game/vehicles/HeliFlightRecorder.h"
#include "game/vehicles/Movement.h"
#include "game/vehicles/Rotator.h"
#include "game/vehicles/VehicleHealthManager.h"

namespace game {

// One call hands the helicopter's five components and the vehicle health component to the engine's
// type registration, so a new component of this group is added here next to its include.
void RegisterHeliTypes() {
  engine::RegisterType<Rotator>();
  engine::RegisterType<HeliAudioManager>();
  engine::RegisterType<Movement>();
  engine::RegisterType<HeliControls>();
  engine::RegisterType<VehicleHealthManager>();
  engine::RegisterType<HeliFlightRecorder>();
}

}  // namespace game
