#pragma once
// The flat shape of a map icon: at Awake it builds its mesh into the MeshFilter of its entity.
// The icon lies in its local XY plane facing −Z (as a sprite), pointing along +Y, so the
// rotation Euler(90, yaw, 0) lays it face up on the map pointing along the yaw. A dark outline
// sits just behind the fill so the icon stands out on streets and roofs alike.

#include "engine/core/Color.h"
#include "engine/core/Reflect.h"

namespace game {

enum class MapIconShape : int { Arrow = 0, Disc = 1 };

class MapIcon : public engine::Component {
 public:
  MapIconShape shape = MapIconShape::Arrow;     // arrow (player) or disc (mission marker)
  float size = 10;                              // m, length of the arrow / diameter of the disc
  engine::Color fillColor{0.1f, 0.95f, 1, 1};   // inside of the shape
  engine::Color outlineColor{0.05f, 0.05f, 0.08f, 1};  // rim around it
  float outline = 0.14f;                        // rim width as a share of `size`

  /// Builds the mesh now (Awake does it once); safe to call again after a change.
  void Build();

  static void Reflect(engine::TypeBuilder<MapIcon>& t);

 protected:
  void Awake() override { Build(); }
};

}  // namespace game
