/*
 * Spawns, looks up and ejects a vehicle's NPC driver around a reference the caller owns. Creation
 * returns the new DriveVehicle without writing that reference, while lookup and ejection may clear
 * it.
 */
#include "game/vehicles/VehicleDriver.h"

#include "engine/core/World.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

using namespace engine;

DriveVehicle* CreateStartingDriver(Component& vehicle, const Ref<Transform>& driver, const TemplateRef& driverTemplate,
                                   const Ref<Transform>& sitPoint) {
  // The checks that need no copy run before Instantiate, so only a missing DriveVehicle has
  // something to clean up.
  if (driver || !sitPoint) return nullptr;
  const auto tmpl = driverTemplate.get();
  if (!tmpl) return nullptr;
  AIVehicle* ai = vehicle.GetComponent<AIVehicle>();
  if (!ai || ai->vehicleStatus != VehicleStatus::AI) return nullptr;
  Transform* seat = sitPoint.get();
  Entity* npc = World::Current().Instantiate(*tmpl, seat->position(), seat->rotation());
  if (!npc) return nullptr;
  auto* dv = npc->GetComponent<DriveVehicle>();
  if (!dv) {
    World::Current().Destroy(npc);
    return nullptr;
  }
  dv->agentType = AgentType::NPC;
  return dv;
}

Transform* CurrentDriver(Ref<Transform>& driver) {
  Transform* d = driver.get();
  // A null result alone does not clear the reference; it is reset only when its target is reported
  // destroyed.
  if (!d && driver.destroyed()) driver.Reset();
  return d;
}

void ThrowOutDriver(Ref<Transform>& driver) {
  if (Transform* d = driver.get()) DriveVehicle::EjectDriver(*d);
  driver.Reset();
}

}  // namespace game
