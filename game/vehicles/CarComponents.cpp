/*
 * Seats a car's starting driver once, then polls every frame for a driver who must leave; both
 * steps share `driver`, and `driving` turning false starts the removal.
 */
#include "game/vehicles/CarComponents.h"

#include "game/traffic/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/VehicleDriver.h"

namespace game {

using namespace engine;

void CarComponents::Reflect(TypeBuilder<CarComponents>& t) {
  t.field("handleTrigger", &CarComponents::handleTrigger)
      .field("door", &CarComponents::door)
      .field("sitPoint", &CarComponents::sitPoint)
      .field("driver", &CarComponents::driver)
      .field("deathSoundClips", &CarComponents::deathSoundClips)
      .field("cameraViewSetting", &CarComponents::cameraViewSetting)
      .field("driving", &CarComponents::driving)
      .field("driverTemplate", &CarComponents::driverTemplate);
}

void CarComponents::Start() {
  // A null result means there is nobody to seat.
  if (DriveVehicle* dv = CreateStartingDriver(*this, driver, driverTemplate, sitPoint)) dv->SeatInCar(*this);
}

void CarComponents::Update() {
  if (!CurrentDriver(driver) || driving) return;
  // The NPC is thrown out once the car is no longer theirs but its AI still drives.
  AIVehicle* ai = GetComponent<AIVehicle>();
  // Without an AIVehicle, or with any status but AI, the driver is left alone even though
  // `driving` is false.
  if (!ai || ai->vehicleStatus != VehicleStatus::AI) return;
  ThrowOutDriver(driver);
}

}  // namespace game
