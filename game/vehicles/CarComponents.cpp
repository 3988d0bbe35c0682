#include "game/vehicles/CarComponents.h"

#include "engine/core/World.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"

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
  if (driver || !driverTemplate.get() || !sitPoint) return;
  AIVehicle* ai = GetComponent<AIVehicle>();
  if (!ai || ai->vehicleStatus != VehicleStatus::AI) return;
  Transform* seat = sitPoint.get();
  Entity* npc = World::Current().Instantiate(*driverTemplate.get(), seat->position(), seat->rotation());
  if (!npc) return;
  if (auto* dv = npc->GetComponent<DriveVehicle>()) {
    dv->agentType = AgentType::NPC;
    dv->SeatInCar(*this);
  } else {
    World::Current().Destroy(npc);  // a driver must be able to get out again
  }
}

void CarComponents::Update() {
  Transform* d = driver.get();
  if (!d) {
    if (driver.destroyed()) driver.Reset();
    return;
  }
  if (driving) return;
  AIVehicle* ai = GetComponent<AIVehicle>();
  if (!ai || ai->vehicleStatus != VehicleStatus::AI) return;
  DriveVehicle::EjectDriver(*d);
  driver.Reset();
}

}  // namespace game
