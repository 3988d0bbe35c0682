#pragma once

namespace engine {
/// Registers the input module's component types with the scene loader.
void RegisterInputTypes();
}
