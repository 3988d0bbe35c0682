#pragma once
// The joystick whose background stays where the layout puts it.

#include "engine/ui/Joystick.h"

namespace engine {

class FixedJoystick : public Joystick {
 public:
  static void Reflect(TypeBuilder<FixedJoystick>& t) { t.base<Joystick>(); }
};

}  // namespace engine
