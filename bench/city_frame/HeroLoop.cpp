/*
 * Turns game time into held axes and sprint button changes; sprinting_ remembers the button so it
 * is pressed or released only on a change.
 */
#include "HeroLoop.h"

#include <cmath>

#include "engine/input/Input.h"

namespace bench {

using engine::Input;
using engine::VirtualInput;

void HeroLoop::Apply(double t) {
  const double legs = t / legSeconds_;
  // At t = 5 with 4 s legs, legs is 1.25 and leg is 1: horizontal 1, vertical 0.
  const int leg = static_cast<int>(std::floor(legs)) % 4;
  const bool sprint = sprintShare_ > 0 && legs - std::floor(legs) >= 1.0 - sprintShare_;
  static const float kH[4] = {0, 1, 0, -1}, kV[4] = {1, 0, -1, 0};
  Input::SetDeviceAxis("Horizontal", kH[leg]);
  Input::SetDeviceAxis("Vertical", kV[leg]);
  if (sprint != sprinting_) {
    if (sprint) VirtualInput::SetButtonDown("Sprint");
    else VirtualInput::SetButtonUp("Sprint");
    sprinting_ = sprint;
  }
}

void HeroLoop::Stop() {
  Input::SetDeviceAxis("Horizontal", 0);
  Input::SetDeviceAxis("Vertical", 0);
  if (sprinting_) VirtualInput::SetButtonUp("Sprint");
  sprinting_ = false;
}

}  // namespace bench
