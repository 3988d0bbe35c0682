/*
 * Registers the four pointer events with the type builder, each under the name of its member.
 */
#include "engine/ui/EventTrigger.h"

namespace engine {

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
  t.field("onPointerDown", &EventTrigger::onPointerDown)
      .field("onPointerUp", &EventTrigger::onPointerUp)
      .field("onDrag", &EventTrigger::onDrag)
      .field("onPointerClick", &EventTrigger::onPointerClick);
}

}  // namespace engine
