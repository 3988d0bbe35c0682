#pragma once
// Plugs the input state into the frame: edges and smoothed axes are formed once per frame, at the
// very start, after scripted and device events of the past frame have been written.

#include "engine/core/World.h"

namespace engine {

class InputSystem : public EngineSystem {
 public:
  int priority() const override { return -900; }
  void BeginFrame() override;
};

}  // namespace engine
