#include "game/player/FixedTouchField.h"

#include "engine/input/Input.h"
#include "engine/ui/PointerEventData.h"

namespace game {

using namespace engine;

void FixedTouchField::Reflect(TypeBuilder<FixedTouchField>& t) {
  t.field("TouchDist", &FixedTouchField::TouchDist)
      .field("PointerOld", &FixedTouchField::PointerOld)
      .field("PointerId", &FixedTouchField::PointerId)
      .field("Pressed", &FixedTouchField::Pressed);
}

void FixedTouchField::Update() {
  if (!Pressed) {
    TouchDist = {0, 0};
    return;
  }
  // The touch is looked up by its finger id, not used as an index: with a second finger on the
  // joystick the list order says nothing about which touch pressed this field.
  if (PointerId == PointerEventData::kMouse) {
    const Vector2 now = Input::mousePosition();
    TouchDist = now - PointerOld;
    PointerOld = now;
    return;
  }
  for (const Touch& touch : Input::touches()) {
    if (touch.fingerId != PointerId) continue;
    TouchDist = touch.position - PointerOld;
    PointerOld = touch.position;
    return;
  }
  // The finger is gone but its release has not arrived yet: no drag (reading the mouse here would
  // make the camera jump to wherever the mouse pointer is).
  TouchDist = {0, 0};
}

void FixedTouchField::OnPointerDown(const PointerEventData& eventData) {
  Pressed = true;
  PointerId = eventData.pointerId;
  PointerOld = eventData.position;
}

void FixedTouchField::OnPointerUp(const PointerEventData& eventData) { Pressed = false; }

void FixedTouchField::OnDisable() {
  Pressed = false;
  TouchDist = {0, 0};
}

}  // namespace game
