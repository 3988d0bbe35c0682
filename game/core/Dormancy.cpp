/*
 * Wakes the dormant walker or car model found on the body's entity and reports whether there was
 * one.
 */
#include "game/core/Dormancy.h"

#include "engine/core/Entity.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using namespace engine;

bool WakeDormant(Rigidbody& body, bool applyNow) {
  bool woke = false;
  if (ThirdPersonCharacter* walker = body.GetComponent<ThirdPersonCharacter>(); walker && walker->dormant()) {
    walker->Wake();
    woke = true;
  }
  if (VehicleControl* car = body.GetComponent<VehicleControl>(); car && car->dormant()) {
    car->Wake(false);
    woke = true;
  }
  // With nothing woken there is no switch to apply, so pushing an awake body costs no sync.
  if (woke && applyNow) Physics::SyncTransforms();
  return woke;
}

}  // namespace game
