/*
 * Passes window events to the SDL adapter and forms the frame's input edges. AttachToWindow runs
 * in the constructor and again in each BeginFrame, so a window opened later is picked up before
 * the screen size and frame time go to Input.
 */
#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"

namespace engine {

InputSystem::InputSystem() : sdl_(std::make_unique<SdlInput>()) { AttachToWindow(); }
InputSystem::~InputSystem() {
  // The listener captures this, so it must not outlive the object.
  if (Window* w = Window::Current(); w && w == window_) w->RemoveEventListener(listener_);
}

void InputSystem::AttachToWindow() {
  Window* w = Window::Current();
  if (w == window_) return;
  window_ = w;
  listener_ = 0;
  if (!w) return;
  listener_ = w->AddEventListener([this](const SDL_Event& e) { sdl_->HandleEvent(e); });
  sdl_->EnableGamepads();
}

void InputSystem::BeginFrame() {
  AttachToWindow();
  Input::SetScreenSize(Screen::Width(), Screen::Height());
  // Unscaled time keeps axis smoothing independent of the game's time scale.
  Input::BeginFrame(Time::unscaledDeltaTime());
}

void InputSystem::HandleSdlEvent(const SDL_Event& event) { sdl_->HandleEvent(event); }

}  // namespace engine
