#include "game/vehicles/BikeComponents.h"

#include "engine/core/World.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"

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
  if (driver || !driverTemplate.get() || !sitPoint) return;
  AIVehicle* ai = GetComponent<AIVehicle>();
  if (!ai || ai->vehicleStatus != VehicleStatus::AI) return;
  Transform* seat = sitPoint.get();
  Entity* npc = World::Current().Instantiate(*driverTemplate.get(), seat->position(), seat->rotation());
  if (!npc) return;
  if (auto* dv = npc->GetComponent<DriveVehicle>()) {
    dv->agentType = AgentType::NPC;
    dv->SeatOnBike(*this);
  } else {
    World::Current().Destroy(npc);
  }
}

void BikeComponents::Update() {
  Transform* d = driver.get();
  if (!d) {
    if (driver.destroyed()) driver.Reset();
    return;
  }
  // Unlike a car, a bike throws off its NPC rider whenever it is no longer driven by them
  // (taken by the player or damaged), whatever its status.
  auto* dv = d->entity().GetComponent<DriveVehicle>();
  if (driving || !dv || dv->agentType != AgentType::NPC) return;
  DriveVehicle::EjectDriver(*d);
  driver.Reset();
}

}  // namespace game
