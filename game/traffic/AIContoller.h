#pragma once
// The city's population manager: the live counts of traffic cars and pedestrians and their caps.
// One per scene, reached through the static `manager`. Deaths and despawns lower the counts
// through ReleaseHuman / ReleaseVehicle (never below zero); the spawner that raises them joins
// later, together with the caps that follow the wanted level.

#include "engine/core/Reflect.h"

namespace game {

class AIContoller : public engine::Component {
 public:
  static engine::Ref<AIContoller> manager;  // the scene's instance, set when created

  int maxPeople = 0;        // pedestrian cap when the player is not wanted (count)
  int maxCars = 0;          // traffic-car cap when the player is not wanted (count)
  int maxVehicles = 8;      // effective traffic-car cap (count)
  int maxHumans = 8;        // effective pedestrian cap (count)
  int currentVehicles = 0;  // live traffic cars that were counted in (count, never below 0)
  int currentHumans = 0;    // live pedestrians that were counted in (count, never below 0)

  /// The instance of the loaded scene, or null.
  static AIContoller* Manager() { return manager.get(); }

  /// One counted pedestrian left the population (death or despawn): currentHumans − 1, not below 0.
  void ReleaseHuman();
  /// One counted traffic vehicle left the population: currentVehicles − 1, not below 0.
  void ReleaseVehicle();

  static void Reflect(engine::TypeBuilder<AIContoller>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace game
