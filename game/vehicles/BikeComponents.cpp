#include "game/vehicles/BikeComponents.h"

#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/VehicleDriver.h"

namespace game {

using namespace engine;

void BikeComponents::Reflect(TypeBuilder<BikeComponents>& t) {
  t.field("handleTrigger", &BikeComponents::handleTrigger)
      .field("sitPoint", &BikeComponents::sitPoint)
      .field("driver", &BikeComponents::driver)
      .field("deathSoundClips", &BikeComponents::deathSoundClips)
      .field("driving", &BikeComponents::driving)
      .field("cameraViewSetting", &BikeComponents::cameraViewSetting)
      .field("driverTemplate", &BikeComponents::driverTemplate);
}

void BikeComponents::Start() {
  if (DriveVehicle* dv = CreateStartingDriver(*this, driver, driverTemplate, sitPoint)) dv->SeatOnBike(*this);
}

void BikeComponents::Update() {
  Transform* d = CurrentDriver(driver);
  if (!d || driving) return;
  // Unlike a car, a bike throws off its NPC rider whenever it is no longer driven by them
  // (taken by the player or damaged), whatever its status.
  auto* dv = d->entity().GetComponent<DriveVehicle>();
  if (!dv || dv->agentType != AgentType::NPC) return;
  ThrowOutDriver(driver);
}

}  // namespace game
