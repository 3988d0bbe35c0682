#include "engine/animation/AnimationSystem.h"

#include <algorithm>

namespace engine {

void AnimationSystem::Register(Animator& animator) {
  for (const Ref<Animator>& a : animators_)
    if (a.get() == &animator) return;
  animators_.emplace_back(&animator);
}

void AnimationSystem::Run(AnimatorUpdateMode mode, float dt) {
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& a) { return !a; }),
                   animators_.end());
  // A snapshot: animation events may spawn or destroy characters.
  const std::vector<Ref<Animator>> run = animators_;
  for (const Ref<Animator>& ref : run) {
    Animator* a = ref.get();
    if (!a || a->updateMode != mode || !a->isActiveAndEnabled() || a->destroyPending() || a->entity().destroyPending())
      continue;
    a->Tick(dt);
  }
}

void AnimationSystem::PhysicsStep(float dt) { Run(AnimatorUpdateMode::AnimatePhysics, dt); }

void AnimationSystem::Animate(float dt) { Run(AnimatorUpdateMode::Normal, dt); }

void AnimationSystem::DumpEntity(const Entity& entity, Json& out) {
  if (const Animator* a = entity.GetComponent<Animator>()) out["animator"] = a->DumpState();
}

}  // namespace engine
