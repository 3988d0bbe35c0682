#pragma once
// A touch-look area: while a pointer that went down on it is held, `touchDist` is how far that
// pointer moved this frame (screen pixels); 0 otherwise. The pointer is followed through the
// touch list by its id (the mouse for pointer id −1). With axis names set the drag times
// `sensitivity` is also written to those virtual axes (e.g. "Camera X"/"Camera Y") each frame.

#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {

class TouchField : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  std::string horizontalAxisName;  // virtual axis fed with touchDist.x × sensitivity; "" = none
  std::string verticalAxisName;    // virtual axis fed with touchDist.y × sensitivity; "" = none
  float sensitivity = 1;           // axis units per pixel

  static void Reflect(TypeBuilder<TouchField>& t);

  Vector2 touchDist;   // pixels moved this frame by the pointer holding the field
  Vector2 pointerOld;  // that pointer's position at the last update
  int pointerId = -1;  // the pointer that pressed the field
  bool pressed = false;

  /// Measures this frame's drag (the UI calls it once per frame after routing pointers).
  void Measure();

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
