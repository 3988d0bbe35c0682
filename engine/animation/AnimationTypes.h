#pragma once

namespace engine {

/// Registers the animation components (Animator, HumanBone) and installs the animator
/// controller asset loader (content/animation/<name>.controller.json).
void RegisterAnimationTypes();

}  // namespace engine
