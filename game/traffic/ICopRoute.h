#pragma once
// What the AI driver needs from a cop car's pursuit logic: the planned list of way nodes it is
// to drive through. The driver takes its junction choices from the list and removes every node it
// heads for. Implemented by the cop car pursuit component.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace game {

class ICopRoute {
 public:
  virtual ~ICopRoute() = default;
  /// The planned route, nearest first.
  virtual std::vector<engine::Ref<engine::Transform>>& RouteNodes() = 0;
};

}  // namespace game
