/*
 * Records what VirtualInput and Input report in each update into fields that Reflect exposes by
 * name, and can move the entity by the same input.
 */
#include "engine/input/InputProbe.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

void InputProbe::Reflect(TypeBuilder<InputProbe>& t) {
  t.field("axes", &InputProbe::axes)
      .field("buttons", &InputProbe::buttons)
      .field("moveSpeed", &InputProbe::moveSpeed)
      .field("axisValues", &InputProbe::axisValues)
      .field("buttonHeld", &InputProbe::buttonHeld)
      .field("buttonDownCount", &InputProbe::buttonDownCount)
      .field("keyDownCount", &InputProbe::keyDownCount);
}

void InputProbe::Update() {
  // Resized on each update so the results keep matching the name list if it is changed.
  axisValues.resize(axes.size());
  for (size_t i = 0; i < axes.size(); ++i) axisValues[i] = VirtualInput::GetAxis(axes[i]);
  buttonHeld.resize(buttons.size());
  bool anyDown = false;
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttonHeld[i] = VirtualInput::GetButton(buttons[i]);
    anyDown |= VirtualInput::GetButtonDown(buttons[i]);
  }
  // Two buttons going down in the same frame add 1, not 2.
  if (anyDown) ++buttonDownCount;
  for (int k = 1; k < static_cast<int>(KeyCode::Max); ++k)
    if (Input::GetKeyDown(static_cast<KeyCode>(k))) {
      ++keyDownCount;
      break;
    }
  if (moveSpeed != 0) {
    const Vector3 move{VirtualInput::GetAxis("Horizontal"), 0, VirtualInput::GetAxis("Vertical")};
    // World space keeps the entity's own rotation out of the direction. With moveSpeed 5, one axis
    // at 1 and a 0.02 s frame, it moves 0.1.
    transform().Translate(move * (moveSpeed * Time::deltaTime()), Transform::Space::World);
  }
}

}  // namespace engine
