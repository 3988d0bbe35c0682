/*
 * Tracks which pointers hold a control and turns that, together with the interactable flag, into
 * the tint of one graphic. Pointer and script clicks share the guarded path in Click. Enabling
 * registers with the UI system; disabling removes the registration and resets the tint to white.
 */
#include "engine/ui/Button.h"

#include "engine/core/Entity.h"
#include "engine/ui/UISystem.h"

namespace engine {

void Button::Reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable)
      .field("targetGraphic", &Button::targetGraphic)
      .field("normalColor", &Button::normalColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .field("onClick", &Button::onClick)
      .method("Click", &Button::Click);
}

Graphic* Button::Target() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Button::ApplyTint() {
  Graphic* g = Target();
  if (!g) return;
  // The disabled colour wins even while a pointer is still held.
  g->tint = !interactable ? disabledColor : pressed() ? pressedColor : normalColor;
}

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

void Button::OnPointerDown(const PointerEventData& e) {
  if (!interactable) return;
  pointers_.insert(e.pointerId);
  ApplyTint();
}

// Not gated on interactable: a pointer released after the button was disabled must still leave the
// set, or pressed() would stay true.
void Button::OnPointerUp(const PointerEventData& e) {
  pointers_.erase(e.pointerId);
  ApplyTint();
}

void Button::OnPointerClick(const PointerEventData&) { Click(); }

void Button::OnEnable() {
  UISystem::Get().AddButton(this);
  ApplyTint();
}

void Button::OnDisable() {
  pointers_.clear();
  if (Graphic* g = Target()) g->tint = Color::white;
  if (UISystem* s = World::Current().GetSystem<UISystem>()) s->RemoveButton(this);
}

}  // namespace engine
