#pragma once
// A mission marker on the maps: an icon (MapIcon) put under the thing it marks, usually the
// objective's beacon, so that it shows exactly while that is active. Every frame after the updates
// it lays itself flat above the map plane over its parent, at a constant size whatever the
// parent's scale, grown with the big map's zoom like the player icon. Without a GameUI in the
// scene there is no map and its renderer stays off.
//
// While the mini-map shows (the big map closed), a marker beyond the mini-map camera's square view
// is pinned to its edge, `edgeInset` inside it, in the marker's direction from the view's centre,
// so the player sees which way the objective lies. Open, the big map shows it where it is.

#include "engine/core/Reflect.h"

namespace game {

class MapMarker : public engine::Component {
 public:
  float heightOffset = 3;  // m above the map plane (the player icon flies at 5, over the markers)
  float scale = 1;         // size against the icon's own mesh
  float edgeInset = 6;     // m inside the mini-map's edge where a marker beyond it is pinned (half the icon and a little)

  /// Where a marker at `target` (x, z) shows on a top-down view centred on `centre` that reaches
  /// `halfExtents` m from its centre to its sides (x: along `right`, y: along `up`, the view's unit
  /// axes on the ground): `target` itself when it lies in the view `inset` m inside the edge, else
  /// the point of that inner rectangle on the line from `centre` to `target`.
  static engine::Vector2 PinToView(engine::Vector2 centre, engine::Vector2 target, engine::Vector2 halfExtents, float inset,
                                   engine::Vector2 right, engine::Vector2 up);

  static void Reflect(engine::TypeBuilder<MapMarker>& t);

 protected:
  void LateUpdate() override;
};

}  // namespace game
