#pragma once
// The position source the traffic measures its distances from (lights cycle within 300 m of
// it, lamps show within 200 m, cars brake within 5 m): the traffic population manager's `player`
// transform. The manager registers it when it is created; until then (and in scenes without a
// manager) the entity tagged "Player" stands in.

#include "engine/core/Transform.h"

namespace game {

class TrafficPlayer {
 public:
  /// The registered transform if it is still alive, else the first active entity tagged
  /// "Player", else null.
  static engine::Transform* Get();
  /// Registers the population manager's player transform (null clears it).
  static void Set(engine::Transform* player);
};

}  // namespace game
