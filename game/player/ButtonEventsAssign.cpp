/*
 * Shows, hooks, unhooks and hides one button, doing nothing to it when the reference is empty.
 */
#include "game/player/ButtonEventsAssign.h"

#include "engine/core/Entity.h"

namespace game {

using namespace engine;

void ButtonEventsAssign::Reflect(TypeBuilder<ButtonEventsAssign>& t) {
  t.field("Button", &ButtonEventsAssign::Button)
      .field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
      .method("AssignEvents", &ButtonEventsAssign::AssignEvents)
      .method("RemoveEvents", &ButtonEventsAssign::RemoveEvents)
      .method("Events", &ButtonEventsAssign::Events);
}

void ButtonEventsAssign::AssignEvents() {
  engine::Button* b = Button.get();
  if (!b) return;
  b->entity().SetActive(true);
  b->onClick.RemoveAllListeners();
  // The listener holds a Ref rather than a bare this, so a click after the component is gone finds
  // null and does nothing.
  b->onClick.AddListener([self = Ref<ButtonEventsAssign>(this)] {
    if (ButtonEventsAssign* s = self.get()) s->Events();
  });
}

void ButtonEventsAssign::RemoveEvents() {
  if (engine::Button* b = Button.get()) b->onClick.RemoveAllListeners();
}

void ButtonEventsAssign::Events() {
  OnButtonClick.Invoke();
  // The reference is read again after the event, because a handler may have cleared it or
  // destroyed the button.
  if (engine::Button* b = Button.get()) {
    b->onClick.RemoveAllListeners();
    b->entity().SetActive(false);
  }
}

}  // namespace game
