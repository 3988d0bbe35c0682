#pragma once
// A bar showing a value between minValue and maxValue: the fill rect's anchors span the filled
// fraction (values below the minimum show an empty bar, above the maximum a full one). When
// interactable, pressing or dragging on it sets the value from the pointer position.

#include "engine/core/Reflect.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Component, public PointerDownHandler, public DragHandler {
 public:
  Ref<RectTransform> fillRect;     // stretched over the filled part
  Ref<RectTransform> handleRect;   // placed at the value (optional)
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;              // value of an empty bar
  float maxValue = 1;              // value of a full bar
  bool wholeNumbers = false;       // round set values to integers
  bool interactable = false;       // pointers change the value (HUD bars are display only)
  float value = 0;                 // current value (SetValue clamps; a direct write shows clamped)
  EventT<float> onValueChanged;    // fired by SetValue when the value changes

  static void Reflect(TypeBuilder<Slider>& t);

  /// Sets the value clamped to min..max (rounded with wholeNumbers); fires onValueChanged.
  void SetValue(float v);
  /// 0..1 position of the (clamped) value.
  float normalizedValue() const;
  /// Moves the fill and handle rects to the value (the layout pass calls it).
  void UpdateVisuals();

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  void SetFromPointer(const PointerEventData& e);
};

}  // namespace engine
