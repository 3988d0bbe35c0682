#pragma once
// Pointer event interface: any component may implement it; the UI calls it when
// the pointer that went down on this entity was released (wherever it is now).

#include "engine/ui/PointerEventData.h"

namespace engine {

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& event) = 0;
};

}  // namespace engine
