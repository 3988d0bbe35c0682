#include "game/vehicles/Rotator.h"

#include "engine/core/Time.h"

using namespace engine;

namespace game {

void Rotator::Reflect(TypeBuilder<Rotator>& t) {
  t.field("fans", &Rotator::fans).field("currentRotationSpeed", &Rotator::currentRotationSpeed);
}

void Rotator::Rotate(bool value, float speed) {
  // The speed steps once per frame of game time: a paused game (time scale 0) holds the rotors.
  if (Time::deltaTime() <= 0) return;
  if (value && currentRotationSpeed < speed) currentRotationSpeed += kSpeedStep;
  // Spin-down stops at 0: a step past it would leave the parked rotors turning backwards.
  if (!value && currentRotationSpeed > 0) currentRotationSpeed = Mathf::Max(0.0f, currentRotationSpeed - kSpeedStep);
  const float degrees = currentRotationSpeed * 10 * Time::deltaTime();
  for (FanSettings& f : fans)
    if (Transform* fan = f.fan.get()) fan->Rotate(f.rotationDirection * degrees, Transform::Space::Self);
}

}  // namespace game
