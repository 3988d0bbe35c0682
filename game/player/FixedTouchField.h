#pragma once
// A touch area of the HUD that measures finger drags: while the pointer that pressed it is held,
// TouchDist is how far that pointer moved since the last frame (screen pixels), else (0, 0). The
// on-foot camera turns by it in touch mode.

#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace game {

class FixedTouchField : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
 public:
  engine::Vector2 TouchDist{0, 0};   // state: drag of this frame, screen pixels
  engine::Vector2 PointerOld{0, 0};  // state: last pointer position, screen pixels
  int PointerId = 0;                 // state: the pointer that pressed the field (−1 the mouse, else a finger id)
  bool Pressed = false;              // state: a pointer holds the field

  void OnPointerDown(const engine::PointerEventData& eventData) override;
  void OnPointerUp(const engine::PointerEventData& eventData) override;

  static void Reflect(engine::TypeBuilder<FixedTouchField>& t);

 protected:
  void Update() override;
  void OnDisable() override;
};

}  // namespace game
