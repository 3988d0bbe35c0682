#pragma once
// The joystick whose background appears under the finger where it goes down (anywhere in the
// touch area) and is hidden while released.

#include "engine/ui/Joystick.h"

namespace engine {

class FloatingJoystick : public Joystick {
 public:
  static void Reflect(TypeBuilder<FloatingJoystick>& t) { t.base<Joystick>(); }

 protected:
  bool floating() const override { return true; }
  void Start() override;
};

}  // namespace engine
