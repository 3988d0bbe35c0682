#pragma once
// Plugs the input state into the frame: edges and smoothed axes are formed once per frame, at the
// very start, after scripted and device events of the past frame have been written.
//
// This system is the one place that calls Input::BeginFrame. It also owns the SDL device adapter:
// it listens to the open window's events (the render system pumps them at the start of the frame,
// before this system forms the edges); HandleSdlEvent feeds events by hand.

#include <memory>

#include "engine/core/World.h"

union SDL_Event;

namespace engine {

class SdlInput;

class InputSystem : public EngineSystem {
 public:
  InputSystem();
  ~InputSystem() override;
  int priority() const override { return -900; }
  void BeginFrame() override;

  /// Feeds one SDL event (keyboard, mouse, finger, game controller) into the input state.
  void HandleSdlEvent(const SDL_Event& event);
  /// The SDL adapter (dead zone and trigger settings, gamepad start-up).
  SdlInput& sdl() { return *sdl_; }

 private:
  void AttachToWindow();
  std::unique_ptr<SdlInput> sdl_;
  void* window_ = nullptr;  // the Window listened to
  int listener_ = 0;
};

}  // namespace engine
