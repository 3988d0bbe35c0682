#pragma once
// A panel that closes when the back key (Escape) is released.

#include "engine/core/Reflect.h"

namespace game {

class GoAwayAtEscapeKey : public engine::Component {
 protected:
  void Update() override;
};

}  // namespace game
