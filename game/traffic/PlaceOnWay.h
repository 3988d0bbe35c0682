#pragma once
// Scene wiring for cars placed by hand on the way network (the way the traffic spawner places
// the cars it creates): when the scene starts, moves the car onto a named way node, beside the
// node line by its lane width, facing the next node in its walking direction, and starts its AI
// driver there (current and next node, direction, direction tag).

#include <string>

#include "engine/core/Reflect.h"
#include "game/traffic/WayMove.h"

namespace game {

class PlaceOnWay : public engine::Component {
 public:
  std::string node;                  // name or "/" path of the way node, e.g. "WayNetwork/Paths/Path-12/2"
  WayMove wayMove = WayMove::Right;  // walking direction: Right along nextNode links, Left against them
  float heightOffset = 0.5f;         // m above the road under the node

  /// Places the car now (done when the component is created; true when the node was found).
  bool Place();

  static void Reflect(engine::TypeBuilder<PlaceOnWay>& t);

 protected:
  void Awake() override;
};

}  // namespace game
