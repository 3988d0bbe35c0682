#pragma once
// A mission marker on the maps: an icon (MapIcon) put under the thing it marks, usually the
// objective's beacon, so that it shows exactly while that is active. Every frame after the updates
// it lays itself flat above the map plane over its parent, at a constant size whatever the
// parent's scale, grown with the big map's zoom like the player icon. Without a GameUI in the
// scene there is no map and its renderer stays off.

#include "engine/core/Reflect.h"

namespace game {

class MapMarker : public engine::Component {
 public:
  float heightOffset = 3;  // m above the map plane (the player icon flies at 5, over the markers)
  float scale = 1;         // size against the icon's own mesh

  static void Reflect(engine::TypeBuilder<MapMarker>& t);

 protected:
  void LateUpdate() override;
};

}  // namespace game
