#pragma once
// Pointer events of an entity as designer-bound events, for controls that act on press and on
// release (pedals: accelerate on down with 1, on up with 0) or on drag. Scene-bound calls use
// their fixed argument; run-time listeners receive the PointerEventData.

#include "engine/core/Reflect.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/PointerDownHandler.h"
#include "engine/ui/PointerUpHandler.h"

namespace engine {

class EventTrigger : public Component, public PointerDownHandler, public PointerUpHandler, public DragHandler, public PointerClickHandler {
 public:
  EventT<PointerEventData> onPointerDown;   // a pointer went down on the entity
  EventT<PointerEventData> onPointerUp;     // that pointer was released
  EventT<PointerEventData> onDrag;          // that pointer moved
  EventT<PointerEventData> onPointerClick;  // released over the entity

  static void Reflect(TypeBuilder<EventTrigger>& t);

  void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
  void OnPointerUp(const PointerEventData& e) override { onPointerUp.Invoke(e); }
  void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
  void OnPointerClick(const PointerEventData& e) override { onPointerClick.Invoke(e); }
};

}  // namespace engine
