#pragma once
// Spins a pickup's marker about the vertical axis by a fixed angle every frame (the marker turns
// faster at higher frame rates, by design of the look).

#include "engine/core/Reflect.h"

namespace game {

class PickupUIRotator : public engine::Component {
 public:
  engine::Ref<engine::Transform> rotator;  // the part that spins (default none: nothing turns)
  float rotationSpeed = 2;                 // degrees per frame about the world vertical (default 2)

  static void Reflect(engine::TypeBuilder<PickupUIRotator>& t);

 protected:
  void Update() override;
};

}  // namespace game
