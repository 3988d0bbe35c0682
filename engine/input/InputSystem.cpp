#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Screen.h"

namespace engine {

InputSystem::InputSystem() : sdl_(std::make_unique<SdlInput>()) {}
InputSystem::~InputSystem() = default;

void InputSystem::BeginFrame() {
  Input::SetScreenSize(Screen::Width(), Screen::Height());
  Input::BeginFrame(Time::unscaledDeltaTime());
}

void InputSystem::HandleSdlEvent(const SDL_Event& event) { sdl_->HandleEvent(event); }

}  // namespace engine
