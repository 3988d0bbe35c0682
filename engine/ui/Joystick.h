#pragma once
// An on-screen joystick: the entity is the touch area, `background` the ring and `handle` the
// knob. The pointer that went down on it steers it until it is released (other fingers are
// ignored meanwhile). Horizontal()/Vertical() are −1..1 (offset from the centre over the
// background's radius, length at most 1, 0 inside `deadZone`); with axis names set the values are
// also written to those virtual axes (e.g. "HorizontalJoystick"/"VerticalJoystick").
//
// The two kinds: FixedJoystick (the background stays where it is laid out) and FloatingJoystick
// (the background appears under the finger when it goes down and hides on release).

#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {

class RectTransform;

enum class AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };

class Joystick : public Component, public PointerDownHandler, public DragHandler, public PointerUpHandler {
 public:
  float handleRange = 1;                 // knob travel as a multiple of the background radius
  float deadZone = 0;                    // 0..1, deflections below it read as 0
  AxisOptions axisOptions = AxisOptions::Both;
  bool snapX = false;                    // Horizontal() reads −1, 0 or 1
  bool snapY = false;                    // Vertical() reads −1, 0 or 1
  Ref<RectTransform> background;         // the ring (its size gives the radius)
  Ref<RectTransform> handle;             // the knob, moved with the input
  std::string horizontalAxisName;        // virtual axis written with Horizontal(); "" = none
  std::string verticalAxisName;          // virtual axis written with Vertical(); "" = none

  static void Reflect(TypeBuilder<Joystick>& t);

  float Horizontal() const;
  float Vertical() const;
  Vector2 Direction() const { return {Horizontal(), Vertical()}; }
  /// Pointer id steering it, or no value (−2) when released.
  int pointerId() const { return pointer_; }
  bool held() const { return pointer_ != kNone; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  static constexpr int kNone = -2;
  /// Whether the background follows the finger (FloatingJoystick).
  virtual bool floating() const { return false; }
  void OnDisable() override;

 private:
  void SetInput(Vector2 v);
  Vector2 input_;
  Vector2 center_;  // screen pixels
  int pointer_ = kNone;
};

}  // namespace engine
