#pragma once
// Removes its entity once it is farther than `clearDistance` from the player, and owns the
// entity's place in the population counts: `human` / `vehicle` / `cop` say what it counts as,
// `counted` whether a count was raised for it. CountOut gives that place back exactly once,
// whether the entity dies first (health components call it) or is despawned, so a dead
// pedestrian that is later despawned by distance is not subtracted twice, and an entity that was
// never counted in (placed by hand, a parked car) never lowers a count.
//
// The spawner creates cars 200–250 m and pedestrians up to 200 m away, beyond the 150 m radius:
// an entity that has not yet been within `clearDistance` of the player since it was created is
// kept while it comes nearer, for at most `farGraceTime` (otherwise every car would be removed in
// the frame after its spawn); one that falls back more than `recedeMargin` from the nearest it
// came is on its way elsewhere and goes at once, giving its place to a new one. Once it has been
// near, leaving the radius removes it at once. Well inside the radius the check sleeps (out of the
// Update pass) until the distance could have grown to the radius (game/core/PlayerTravelWatch).

#include "engine/core/Reflect.h"

namespace game {

class DestroyGameObject : public engine::Component {
 public:
  // Within `clearDistance` the check sleeps until the player's measured path plus this entity's
  // own motion (at most kMaxSelfSpeed) could have brought it out; kWakeSlack covers what moves
  // within a frame's passes before its turn.
  static constexpr float kMaxSelfSpeed = 80;  // m/s, faster than any car, falling or flung body in the city
  static constexpr double kWakeSlack = 5;     // m

  float clearDistance = 150;  // m from the player beyond which the entity is removed
  bool human = false;         // counts as a pedestrian
  bool vehicle = false;       // counts as a vehicle
  bool cop = false;           // counts in the wanted-level manager's cop counts instead
  bool counted = false;       // a count was raised for this entity (set by whoever raised it)
  float farGraceTime = 10;    // s an entity never yet within clearDistance is kept beyond it
  float recedeMargin = 5;     // m such an entity may fall back from its nearest before it goes

  /// Lowers the count this entity was counted in, once; false when there was nothing to lower
  /// (never counted in, or already counted out).
  bool CountOut();

  static void Reflect(engine::TypeBuilder<DestroyGameObject>& t);

 protected:
  void Update() override;
  /// An entity removed any other way while still counted (with a parent that goes, by a
  /// script) gives its place back here, so a count never outlives its entity.
  void OnDestroy() override;

 private:
  bool wasNear_ = false;  // has been within clearDistance of the player since it was created
  float farTime_ = 0;     // s spent beyond clearDistance without having been near
  float nearest_ = -1;    // m, the nearest it came while never near (negative: not measured yet)
};

}  // namespace game
