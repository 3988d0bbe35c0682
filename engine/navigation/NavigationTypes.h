#pragma once

namespace engine {
/// Registers the navigation module's component types with the scene loader.
void RegisterNavigationTypes();
}  // namespace engine
