/*
 * Copies a named entity's pose onto this component's entity once, in Awake, so later movement of
 * the marker is not followed.
 */
#include "game/core/PlaceAtMarker.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

using namespace engine;

void PlaceAtMarker::Reflect(TypeBuilder<PlaceAtMarker>& t) {
  t.field("marker", &PlaceAtMarker::marker)
      .field("heightOffset", &PlaceAtMarker::heightOffset)
      .field("offset", &PlaceAtMarker::offset);
}

void PlaceAtMarker::Awake() {
  Entity* m = World::Current().Find(marker);
  if (!m) {
    Log::Warning("PlaceAtMarker on '" + entity().name + "': no marker named '" + marker + "'");
    return;
  }
  const Transform& mt = m->transform();
  // offset turns with the marker, while heightOffset goes along the world's up axis even if the
  // marker is tilted.
  transform().SetPositionAndRotation(mt.position() + mt.rotation() * offset + Vector3::up * heightOffset, mt.rotation());
}

}  // namespace game
