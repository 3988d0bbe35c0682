#include "game/traffic/AIContoller.h"

namespace game {

using namespace engine;

Ref<AIContoller> AIContoller::manager;

void AIContoller::Reflect(TypeBuilder<AIContoller>& t) {
  t.field("maxPeople", &AIContoller::maxPeople)
      .field("maxCars", &AIContoller::maxCars)
      .field("maxVehicles", &AIContoller::maxVehicles)
      .field("maxHumans", &AIContoller::maxHumans)
      .field("currentVehicles", &AIContoller::currentVehicles)
      .field("currentHumans", &AIContoller::currentHumans);
}

void AIContoller::Awake() {
  manager = this;
  maxVehicles = maxCars;
  maxHumans = maxPeople;
}

void AIContoller::OnDestroy() {
  if (manager.get() == this) manager.Reset();
}

// A count that went negative would lift the cap for good: every later spawn would fit under it.
void AIContoller::ReleaseHuman() {
  if (currentHumans > 0) --currentHumans;
}

void AIContoller::ReleaseVehicle() {
  if (currentVehicles > 0) --currentVehicles;
}

}  // namespace game
