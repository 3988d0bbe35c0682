#include "HeroLoop.h"

#include <cmath>

#include "engine/input/Input.h"

namespace bench {

using engine::VirtualInput;

void HeroLoop::Apply(double t) {
  const double legs = t / legSeconds_;
  const int leg = static_cast<int>(std::floor(legs)) % 4;
  const bool sprint = legs - std::floor(legs) >= 0.5;
  static const float kH[4] = {0, 1, 0, -1}, kV[4] = {1, 0, -1, 0};
  VirtualInput::SetAxis("Horizontal", kH[leg]);
  VirtualInput::SetAxis("Vertical", kV[leg]);
  if (sprint != sprinting_) {
    if (sprint) VirtualInput::SetButtonDown("Sprint");
    else VirtualInput::SetButtonUp("Sprint");
    sprinting_ = sprint;
  }
}

void HeroLoop::Stop() {
  VirtualInput::SetAxis("Horizontal", 0);
  VirtualInput::SetAxis("Vertical", 0);
  if (sprinting_) VirtualInput::SetButtonUp("Sprint");
  sprinting_ = false;
}

}  // namespace bench
