#pragma once
// The hero as the city's agents find him: the active entity tagged "Player", the answer of
// World::FindWithTag("Player"), kept once found. The world's search walks every entity (over
// 20,000 in the populated city) and every spawned pedestrian, cop and cop car asked it at its
// start; the kept entity is checked in constant time (alive, in the current world, active, not
// being destroyed, still tagged). A miss searches again on the next call, so a hero that comes
// late (load order, a restarted scene) is found by the first agent that asks after he is there.
// The city has one such entity; with several the first found is kept while it stays valid.

#include "engine/core/Entity.h"

namespace game {

class TaggedPlayer {
 public:
  static constexpr const char* kTag = "Player";

  /// The active entity tagged "Player" in the current world, or null (no world, none tagged).
  static engine::Entity* Find();
  /// Its transform, or null.
  static engine::Transform* FindTransform();
};

}  // namespace game
