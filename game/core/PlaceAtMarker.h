#pragma once
// Scene wiring: moves its entity to the pose of a named marker entity when the scene starts
// (e.g. the hero to "Spawn/HeroStart" of the generated city), so hand-written scene parts follow
// the generated layout.

#include <string>

#include "engine/core/Reflect.h"

namespace game {

class PlaceAtMarker : public engine::Component {
 public:
  std::string marker;         // name or "/" path of the marker entity
  float heightOffset = 0.05f;  // m above the marker, so bodies start just clear of the ground
  engine::Vector3 offset = engine::Vector3::zero;  // m, in the marker's own axes (x right, z forward)

  static void Reflect(engine::TypeBuilder<PlaceAtMarker>& t);

 protected:
  void Awake() override;
};

}  // namespace game
