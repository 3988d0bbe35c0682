#pragma once
// Removes its entity once it is farther than `clearDistance` from the player, and owns the
// entity's place in the population counts: `human` / `vehicle` / `cop` say what it counts as,
// `counted` whether a count was raised for it. CountOut gives that place back exactly once,
// whether the entity dies first (health components call it) or is despawned, so a dead
// pedestrian that is later despawned by distance is not subtracted twice, and an entity that was
// never counted in (placed by hand, a parked car) never lowers a count.

#include "engine/core/Reflect.h"

namespace game {

class DestroyGameObject : public engine::Component {
 public:
  float clearDistance = 150;  // m from the player beyond which the entity is removed
  bool human = false;         // counts as a pedestrian
  bool vehicle = false;       // counts as a vehicle
  bool cop = false;           // counts in the wanted-level manager's cop counts instead
  bool counted = false;       // a count was raised for this entity (set by whoever raised it)

  /// Lowers the count this entity was counted in, once; false when there was nothing to lower
  /// (never counted in, or already counted out).
  bool CountOut();

  static void Reflect(engine::TypeBuilder<DestroyGameObject>& t);

 protected:
  void Update() override;
};

}  // namespace game
