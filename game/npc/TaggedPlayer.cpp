/*
 * Keeps the last tag search result in one process-wide cache and searches the current world again
 * when a check on it fails.
 */
#include "game/npc/TaggedPlayer.h"

#include "engine/core/World.h"

namespace game {

using namespace engine;

namespace {
struct Cache {
  Ref<Entity> entity;
  const World* world = nullptr;  // the world it was found in
};
Cache& C() {
  static Cache c;
  return c;
}
}  // namespace

Entity* TaggedPlayer::Find() {
  World* w = World::TryCurrent();
  if (!w) return nullptr;
  Cache& c = C();
  // The world test comes before the entity is used, so one kept from another world is not
  // returned.
  if (Entity* e = c.entity.get();
      e && c.world == w && e->activeInHierarchy() && !e->destroyPending() && e->CompareTag(kTag))
    return e;
  Entity* found = w->FindWithTag(kTag);
  c.entity = found;
  c.world = w;
  return found;
}

Transform* TaggedPlayer::FindTransform() {
  Entity* e = Find();
  return e ? &e->transform() : nullptr;
}

}  // namespace game
