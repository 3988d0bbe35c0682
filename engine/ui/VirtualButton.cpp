/*
 * Keeps the set of pointers on the control and acts only when it changes between empty and not
 * empty.
 */
#include "engine/ui/VirtualButton.h"

#include "engine/input/Input.h"

namespace engine {

void VirtualButton::Reflect(TypeBuilder<VirtualButton>& t) {
  t.field("buttonName", &VirtualButton::buttonName).field("axisName", &VirtualButton::axisName).field("axisValue", &VirtualButton::axisValue);
}

void VirtualButton::OnPointerDown(const PointerEventData& e) {
  const bool first = pointers_.empty();
  pointers_.insert(e.pointerId);
  // A second finger joins the hold without pressing again.
  if (!first) return;
  if (!buttonName.empty()) VirtualInput::SetButtonDown(buttonName);
  if (!axisName.empty()) VirtualInput::SetAxis(axisName, axisValue);
}

void VirtualButton::OnPointerUp(const PointerEventData& e) {
  // Fingers 1 and 2 down: lifting 1 leaves {2} and nothing happens, lifting 2 releases. An unknown
  // id is ignored.
  if (!pointers_.erase(e.pointerId) || !pointers_.empty()) return;
  Release();
}

void VirtualButton::Release() {
  if (!buttonName.empty()) VirtualInput::SetButtonUp(buttonName);
  if (!axisName.empty()) VirtualInput::SetAxis(axisName, 0);
}

void VirtualButton::OnDisable() {
  // A control hidden under a finger must not leave its button held.
  if (pointers_.empty()) return;
  // Emptied first, so a late up for these pointers cannot release twice.
  pointers_.clear();
  Release();
}

}  // namespace engine
