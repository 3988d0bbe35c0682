#pragma once
// Pointer event interface: any component may implement it; the UI calls it when
// the pointer that went down on this entity was released over it.

#include "engine/ui/PointerEventData.h"

namespace engine {

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& event) = 0;
};

}  // namespace engine
