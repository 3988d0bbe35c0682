#include "engine/animation/AnimationSystem.h"

#include <algorithm>

#include "engine/core/DetailFocus.h"

namespace engine {

void AnimationSystem::Register(Animator& animator) {
  for (const Entry& e : animators_)
    if (e.animator.get() == &animator) return;
  animators_.push_back({Ref<Animator>(&animator), nextKey_++});
}

void AnimationSystem::Run(AnimatorUpdateMode mode, float dt) {
  std::erase_if(animators_, [](const Entry& e) { return !e.animator; });
  // A snapshot: animation events may spawn or destroy characters. The member keeps its storage;
  // an update that runs inside another (a test ticking from a hook) takes its own copy.
  std::vector<Entry> local;
  std::vector<Entry>& run = running_ ? local : run_;
  run = animators_;
  const bool wasRunning = running_;
  running_ = true;
  const bool lod = DetailFocus::Count() > 0;
  for (const Entry& e : run) {
    Animator* a = e.animator.get();
    if (!a || a->updateMode != mode || !a->isActiveAndEnabled() || a->destroyPending() || a->entity().destroyPending())
      continue;
    const int period = lod ? PosePeriod(a->transform().position()) : 1;
    a->Tick(dt, !DetailFocus::OnTurn(e.turnKey, period));
  }
  running_ = wasRunning;
  if (!wasRunning) run_.clear();
}

int AnimationSystem::PosePeriod(const Vector3& position) const {
  const float d2 = DetailFocus::NearestSqr(position);
  if (d2 <= detailRadius * detailRadius) return 1;
  return d2 <= farRadius * farRadius ? midPosePeriod : farPosePeriod;
}

void AnimationSystem::PhysicsStep(float dt) { Run(AnimatorUpdateMode::AnimatePhysics, dt); }

void AnimationSystem::Animate(float dt) { Run(AnimatorUpdateMode::Normal, dt); }

void AnimationSystem::DumpEntity(const Entity& entity, Json& out) {
  if (const Animator* a = entity.GetComponent<Animator>()) out["animator"] = a->DumpState();
}

}  // namespace engine
