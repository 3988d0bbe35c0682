#pragma once
// A panel that hides itself 4 seconds (game time) after it starts.

#include "engine/core/Reflect.h"

namespace game {

class load : public engine::Component {
 public:
  /// Hides this component's entity.
  void NOW();
  static void Reflect(engine::TypeBuilder<load>& t);

 protected:
  void Start() override;
};

}  // namespace game
