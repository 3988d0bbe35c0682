#pragma once

namespace engine {
/// Registers the UI module's component types with the scene loader.
void RegisterUITypes();
}  // namespace engine
