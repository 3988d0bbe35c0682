/*
 * Turns one pointer's position into a deflection, moves the knob and publishes virtual axes.
 * OnPointerDown claims the pointer and fixes the centre, then OnDrag measures the offset from it;
 * both end in SetInput, the single place where input_ changes. Release and disabling free the
 * pointer and send zero through the same path.
 */
#include "engine/ui/Joystick.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/input/Input.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Joystick::Reflect(TypeBuilder<Joystick>& t) {
  t.field("handleRange", &Joystick::handleRange)
      .field("deadZone", &Joystick::deadZone)
      .field("axisOptions", &Joystick::axisOptions)
      .field("snapX", &Joystick::snapX)
      .field("snapY", &Joystick::snapY)
      .field("background", &Joystick::background)
      .field("handle", &Joystick::handle)
      .field("horizontalAxisName", &Joystick::horizontalAxisName)
      .field("verticalAxisName", &Joystick::verticalAxisName);
}

float Joystick::Horizontal() const {
  // Zero is left alone, so snapping still has a rest position.
  if (snapX && input_.x != 0) return input_.x > 0 ? 1.0f : -1.0f;
  return input_.x;
}

float Joystick::Vertical() const {
  if (snapY && input_.y != 0) return input_.y > 0 ? 1.0f : -1.0f;
  return input_.y;
}

void Joystick::SetInput(Vector2 v) {
  input_ = v;
  // Published through Horizontal() and Vertical(), so axis readers see snapped values, while the
  // knob below follows the unsnapped input.
  if (!horizontalAxisName.empty()) VirtualInput::SetAxis(horizontalAxisName, Horizontal());
  if (!verticalAxisName.empty()) VirtualInput::SetAxis(verticalAxisName, Vertical());
  if (RectTransform* h = handle.get()) {
    const RectTransform* bg = background.get();
    // In local units, not screen pixels. Without a background the radius is zero and the knob
    // stays at its anchor.
    const Vector2 radius = bg ? Vector2{bg->rect().width * 0.5f, bg->rect().height * 0.5f} : Vector2{0, 0};
    h->anchoredPosition = Vector2::Scale(v, radius) * handleRange;
  }
}

void Joystick::OnPointerDown(const PointerEventData& e) {
  if (pointer_ != kNone && pointer_ != e.pointerId) return;  // another finger steers it
  pointer_ = e.pointerId;
  RectTransform* bg = background.get();
  if (floating() && bg) {
    // Put the background's pivot under the finger.
    Entity* parent = bg->transform().parent() ? &bg->transform().parent()->entity() : nullptr;
    RectTransform* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (prt) {
      const Vector2 p = prt->ScreenToLocal(e.position);
      const Rect& r = prt->rect();
      const Vector2 aMin{r.x + r.width * bg->anchorMin.x, r.y + r.height * bg->anchorMin.y};
      const Vector2 aMax{r.x + r.width * bg->anchorMax.x, r.y + r.height * bg->anchorMax.y};
      // Solves Layout's pivot formula for anchoredPosition. With a parent x range of -200 to 200
      // and both anchors at 0.5, the anchor point is 0, so a finger at local x 50 gives 50.
      bg->anchoredPosition = p - (aMin + Vector2::Scale(aMax - aMin, bg->pivot));
      // Laid out at once, so OnDrag below measures the radii from the new placement.
      bg->Layout(r, prt->localToScreen());
    }
    bg->entity().SetActive(true);
    center_ = e.position;
  } else {
    center_ = bg ? bg->screenCenter() : e.position;
  }
  // Pressing a fixed joystick off-centre deflects it immediately; a floating one starts at zero,
  // as its centre is the finger.
  OnDrag(e);
}

void Joystick::OnDrag(const PointerEventData& e) {
  if (e.pointerId != pointer_) return;
  const RectTransform* bg = background.get();
  if (!bg) return;
  const Affine2& m = bg->localToScreen();
  // Radii are measured in screen pixels, including canvas scale and rotation, to match the pointer
  // position.
  const float rx = m.Linear({bg->rect().width * 0.5f, 0}).magnitude();
  const float ry = m.Linear({0, bg->rect().height * 0.5f}).magnitude();
  Vector2 v{rx > 0 ? (e.position.x - center_.x) / rx : 0, ry > 0 ? (e.position.y - center_.y) / ry : 0};
  // The unused axis is dropped before the length is limited: (0.9, 1.2) with Horizontal gives 0.9,
  // whereas limiting first would give 0.6.
  if (axisOptions == AxisOptions::Horizontal) v.y = 0;
  if (axisOptions == AxisOptions::Vertical) v.x = 0;
  const float mag = v.magnitude();
  // Beyond the dead zone values are not rescaled: with deadZone 0.2, a deflection of 0.3 reads
  // 0.3.
  if (mag <= deadZone) v = {0, 0};
  else if (mag > 1) v = v / mag;
  SetInput(v);
}

void Joystick::OnPointerUp(const PointerEventData& e) {
  if (e.pointerId != pointer_) return;
  pointer_ = kNone;
  SetInput({0, 0});
  if (floating())
    if (RectTransform* bg = background.get()) bg->entity().SetActive(false);
}

// Without this reset the virtual axes would keep the last deflection while the joystick is
// disabled.
void Joystick::OnDisable() {
  if (pointer_ == kNone) return;
  pointer_ = kNone;
  SetInput({0, 0});
}

void FloatingJoystick::Start() {
  // A joystick already held at this point keeps its background visible.
  if (!held())
    if (RectTransform* bg = background.get()) bg->entity().SetActive(false);
}

}  // namespace engine
