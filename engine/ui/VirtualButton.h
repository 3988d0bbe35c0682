#pragma once
// An on-screen control that presses a named virtual button and/or holds a virtual axis while a
// pointer holds it: "Jump", "Sprint", "Fire1".."Fire3", "VehicleInteraction" as buttons, the
// weapon switch as "Mouse ScrollWheel" with axisValue 1 or −1. A press made by this frame's
// pointer is "down" in this same frame (the UI merges it into the frame's edges).

#include <set>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {

class VirtualButton : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  std::string buttonName;  // virtual button held while pressed; "" = none
  std::string axisName;    // virtual axis set while pressed, 0 on release; "" = none
  float axisValue = 1;     // axis value while pressed

  static void Reflect(TypeBuilder<VirtualButton>& t);

  bool pressed() const { return !pointers_.empty(); }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 protected:
  void OnDisable() override;

 private:
  void Release();
  std::set<int> pointers_;
};

}  // namespace engine
