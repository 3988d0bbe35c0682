#pragma once

namespace engine {
/// Registers the physics module's component types with the scene loader.
void RegisterPhysicsTypes();
}  // namespace engine
