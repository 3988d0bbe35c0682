#pragma once
// Spins the helicopter's rotors. The rotor speed rises by a fixed step every frame while the
// engine is on and falls by the same step while it is off; every rotor turns about its own axes
// by its direction × the speed × 10 degrees per second. Movement reads the speed to decide
// whether the helicopter flies.

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

struct FanSettings {
  engine::Ref<engine::Transform> fan;  // one rotor
  engine::Vector3 rotationDirection;   // local Euler axis and sign of its spin

  static void Reflect(engine::TypeBuilder<FanSettings>& t) {
    t.field("fan", &FanSettings::fan).field("rotationDirection", &FanSettings::rotationDirection);
  }
};

class Rotator : public engine::Component {
 public:
  static constexpr float kSpeedStep = 0.2f;  // rotor speed change per frame

  std::vector<FanSettings> fans;  // the rotors

  /// One frame of spin-up (`value` true, up to `speed`) or spin-down (to 0, never below),
  /// then turns every rotor.
  void Rotate(bool value, float speed);
  float GetCurrentRotationSpeed() const { return currentRotationSpeed; }

  static void Reflect(engine::TypeBuilder<Rotator>& t);

 private:
  float currentRotationSpeed = 0;  // rotor speed, 0 at start
};

}  // namespace game
