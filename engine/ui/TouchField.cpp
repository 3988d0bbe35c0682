/*
 * Turns the movement of one held pointer into a per-frame delta and feeds it to virtual axes.
 * OnPointerDown claims a pointer and stores its start position, Measure takes the difference from
 * the last stored position, and OnPointerUp releases the claim. Enabling and disabling add the
 * field to and remove it from the UISystem.
 */
#include "engine/ui/TouchField.h"

#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"

namespace engine {

void TouchField::Reflect(TypeBuilder<TouchField>& t) {
  t.field("horizontalAxisName", &TouchField::horizontalAxisName)
      .field("verticalAxisName", &TouchField::verticalAxisName)
      .field("sensitivity", &TouchField::sensitivity);
}

void TouchField::Measure() {
  if (pressed) {
    Vector2 now = Input::mousePosition();
    // The mouse position stands unless a touch carries the claimed id.
    for (const Touch& t : Input::touches())
      if (t.fingerId == pointerId) now = t.position;
    touchDist = now - pointerOld;
    pointerOld = now;
  } else {
    touchDist = {0, 0};
  }
  if (!horizontalAxisName.empty()) VirtualInput::SetAxis(horizontalAxisName, touchDist.x * sensitivity);
  if (!verticalAxisName.empty()) VirtualInput::SetAxis(verticalAxisName, touchDist.y * sensitivity);
}

void TouchField::OnPointerDown(const PointerEventData& e) {
  if (pressed) return;  // the first finger keeps it
  pressed = true;
  pointerId = e.pointerId;
  pointerOld = e.position;
}

void TouchField::OnPointerUp(const PointerEventData& e) {
  // Lifting another finger must not end the drag.
  if (e.pointerId == pointerId) pressed = false;
}

void TouchField::OnEnable() { UISystem::Get().AddTouchField(this); }

void TouchField::OnDisable() {
  pressed = false;
  touchDist = {0, 0};
  // An axis would otherwise keep its last drag value once Measure stops running for this field.
  if (!horizontalAxisName.empty()) VirtualInput::SetAxis(horizontalAxisName, 0);
  if (!verticalAxisName.empty()) VirtualInput::SetAxis(verticalAxisName, 0);
  if (UISystem* s = World::Current().GetSystem<UISystem>()) s->RemoveTouchField(this);
}

}  // namespace engine
