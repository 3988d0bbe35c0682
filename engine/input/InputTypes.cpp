/*
 * Makes InputProbe known to the type registry through one RegisterType call.
 */
#include "engine/input/InputTypes.h"

#include "engine/input/InputProbe.h"

namespace engine {
void RegisterInputTypes() { RegisterType<InputProbe>(); }
}  // namespace engine
