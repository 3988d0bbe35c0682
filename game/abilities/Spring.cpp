/*
 * Advances a damped spring: each step updates the velocity first, then moves the value with that
 * new velocity.
 */
#include "game/abilities/Spring.h"

#include <cmath>

namespace game {

void Spring::Update(float deltaTime) {
  const float diff = target_ - value_;
  const float direction = diff < 0 ? -1.0f : 1.0f;
  velocity_ += (direction * std::abs(diff) * strength_ - velocity_ * damper_) * deltaTime;
  value_ += velocity_ * deltaTime;
}

void Spring::Reset() {
  velocity_ = 0;
  value_ = 0;
}

}  // namespace game
