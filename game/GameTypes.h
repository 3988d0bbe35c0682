#pragma once

namespace game {
/// Registers every gameplay component type with the scene loader.
void RegisterGameTypes();
}  // namespace game
