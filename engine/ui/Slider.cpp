/*
 * Turns a number into anchor positions and pointer positions back into that number. OnPointerDown
 * and OnDrag share SetFromPointer, which maps the screen point into the slider's own last laid-out
 * rect and passes the result to SetValue, where onValueChanged fires. UpdateVisuals goes the other
 * way, from normalizedValue to the anchors of fill and handle, so a new value shows only after it
 * has run.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Slider::Reflect(TypeBuilder<Slider>& t) {
  t.field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .field("direction", &Slider::direction)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value)
      .field("onValueChanged", &Slider::onValueChanged)
      .method("SetValue", &Slider::SetValue);
}

void Slider::SetValue(float v) {
  // std::clamp needs ordered bounds, so limits given in reverse are sorted first.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Dragging within one whole-number step ends here without an event.
  if (v == value) return;
  value = v;
  onValueChanged.Invoke(value);
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero. Reversed limits work because both differences change sign:
  // min 10, max 0, value 7 gives -3 / -10 = 0.3.
  if (maxValue == minValue) return 0;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  if (RectTransform* f = fillRect.get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    float& a = vertical ? lo.y : lo.x;
    float& b = vertical ? hi.y : hi.x;
    // The fill stays pinned to its starting edge: n = 0.3 spans 0.7..1 when reversed, 0..0.3
    // otherwise.
    if (reverse) a = 1 - n;
    else b = n;
    f->anchorMin = lo;
    f->anchorMax = hi;
  }
  if (RectTransform* h = handleRect.get()) {
    const float p = reverse ? 1 - n : n;
    Vector2 lo{0, 0}, hi{1, 1};
    if (vertical) lo.y = hi.y = p;
    else lo.x = hi.x = p;
    h->anchorMin = lo;
    h->anchorMax = hi;
  }
}

void Slider::SetFromPointer(const PointerEventData& e) {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!interactable || !rt) return;
  const Vector2 p = rt->ScreenToLocal(e.position);
  const Rect& r = rt->rect();
  const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  // Local coordinates start at the pivot, so the rect's edge is subtracted: x = -50, width 100 and
  // a press at 25 give 0.75.
  float t = vertical ? (r.height > 0 ? (p.y - r.y) / r.height : 0) : (r.width > 0 ? (p.x - r.x) / r.width : 0);
  t = std::clamp(t, 0.0f, 1.0f);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEventData& e) { SetFromPointer(e); }
void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

}  // namespace engine
