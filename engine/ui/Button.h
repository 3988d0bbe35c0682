#pragma once
// A clickable control: a pointer that goes down and comes up over it fires `onClick` (scene-bound
// calls first, then run-time listeners; RemoveAllListeners drops both, D10). While held its
// target graphic is tinted with `pressedColor`; when not interactable it shows `disabledColor`
// and ignores pointers (it still blocks what lies below). Pedal-style press/release bindings use
// an EventTrigger on the same entity.

#include <set>

#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {

class Button : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
 public:
  bool interactable = true;                          // false: no clicks, disabled look
  Ref<Graphic> targetGraphic;                        // tinted by state; unset = own Graphic
  Color normalColor = Color::white;                  // tint at rest
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};     // tint while held
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};    // tint while not interactable
  Event onClick;                                     // fired on click

  static void Reflect(TypeBuilder<Button>& t);

  /// Held by at least one pointer.
  bool pressed() const { return !pointers_.empty(); }
  /// Fires onClick as a click would (scripts, keyboard shortcuts); nothing when not interactable.
  void Click();
  /// Applies the tint of the current state to the target graphic (the UI calls it every frame).
  void ApplyTint();

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Graphic* Target() const;
  std::set<int> pointers_;  // pointer ids holding the button
};

}  // namespace engine
