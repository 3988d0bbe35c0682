#pragma once
// Pointer event interface: any component may implement it; the UI calls it when
// the pointer that went down on this entity moved (every frame it moves).

#include "engine/ui/PointerEventData.h"

namespace engine {

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(const PointerEventData& event) = 0;
};

}  // namespace engine
