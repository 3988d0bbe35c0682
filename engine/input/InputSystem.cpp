#include "engine/input/InputSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

void InputSystem::BeginFrame() { Input::BeginFrame(Time::unscaledDeltaTime()); }

}  // namespace engine
