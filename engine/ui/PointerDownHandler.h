#pragma once
// Pointer event interface: any component may implement it; the UI calls it when
// a pointer went down over the entity (or a child without its own handler).

#include "engine/ui/PointerEventData.h"

namespace engine {

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& event) = 0;
};

}  // namespace engine
