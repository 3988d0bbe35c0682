#pragma once
// What a pointer event handler receives: which pointer (mouse −1, or a touch's finger id), where
// it is, how far it moved since the last event, and where it went down.

#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"

namespace engine {

class Entity;

struct PointerEventData {
  static constexpr int kMouse = -1;  // pointer id of the mouse (left button)

  int pointerId = kMouse;   // kMouse, or the touch's finger id (an index into Input::touches())
  Vector2 position;         // screen pixels, origin bottom-left
  Vector2 delta;            // pixels moved since the previous event of this pointer
  Vector2 pressPosition;    // where the pointer went down
  Entity* hit = nullptr;    // topmost raycast target under the pointer (valid during the call)
  Entity* press = nullptr;  // entity that received the pointer-down (valid during the call)

  static void Reflect(TypeBuilder<PointerEventData>& t) {
    t.field("pointerId", &PointerEventData::pointerId)
        .field("position", &PointerEventData::position)
        .field("delta", &PointerEventData::delta)
        .field("pressPosition", &PointerEventData::pressPosition);
  }
};

}  // namespace engine
