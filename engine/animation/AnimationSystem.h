#pragma once
// Runs every animator: in the Animate phase of each frame (update mode Normal, with the frame's
// scaled delta time) or in each physics step before the simulation (AnimatePhysics, with the
// fixed step). Animators on inactive entities or switched off keep their pose and state.

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace engine {

class AnimationSystem : public EngineSystem {
 public:
  /// Ahead of other systems so that physics sees this step's root motion.
  int priority() const override { return -50; }
  void PhysicsStep(float dt) override;
  void Animate(float dt) override;
  /// Adds "animator": state per layer, normalised times, parameters and the last root motion.
  void DumpEntity(const Entity& entity, Json& out) override;

  /// Animators register themselves when they wake; destroyed ones drop out.
  void Register(Animator& animator);
  size_t animatorCount() const { return animators_.size(); }

 private:
  void Run(AnimatorUpdateMode mode, float dt);
  std::vector<Ref<Animator>> animators_;  // in registration order
};

}  // namespace engine
