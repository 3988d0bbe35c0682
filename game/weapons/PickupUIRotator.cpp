#include "game/weapons/PickupUIRotator.h"

#include "engine/core/Transform.h"

namespace game {

using namespace engine;

void PickupUIRotator::Reflect(TypeBuilder<PickupUIRotator>& t) {
  t.field("rotator", &PickupUIRotator::rotator).field("rotationSpeed", &PickupUIRotator::rotationSpeed);
}

void PickupUIRotator::Update() {
  // Adding to the yaw of the Euler angles is a turn about the world vertical.
  if (Transform* r = rotator.get()) r->Rotate(Vector3{0, rotationSpeed, 0}, Transform::Space::World);
}

}  // namespace game
