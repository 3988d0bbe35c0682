#include "engine/animation/AnimationSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderSystem.h"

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
  const bool cull = cullOffScreen && TakeViews();
  for (const Entry& e : run) {
    Animator* a = e.animator.get();
    if (!a || a->updateMode != mode || !a->isActiveAndEnabled() || a->destroyPending() || a->entity().destroyPending())
      continue;
    const Vector3 position = a->transform().position();
    bool defer = lod && !DetailFocus::OnTurn(e.turnKey, PosePeriod(position));
    // A figure no camera sees waits; the update it comes into view it is posed, turn or not.
    const bool seen = !cull || InView(position, a->height, a->entity().layer());
    if (!seen) defer = true;
    else if (a->offScreen_) defer = false;
    a->offScreen_ = !seen;
    a->Tick(dt, defer);
  }
  running_ = wasRunning;
  if (!wasRunning) run_.clear();
}

bool AnimationSystem::TakeViews() {
  const uint64_t frame = Time::frameCount();
  if (frame == viewsFrame_) return !views_.empty();
  viewsFrame_ = frame;
  views_.clear();
  if (const RenderSystem* rs = RenderSystem::Get()) {
    for (const Camera* c : rs->cameras()) {
      if (!c || c->destroyPending() || c->entity().destroyPending()) continue;
      View v;
      v.planes = GeometryUtility::CalculateFrustumPlanes(*c);
      v.position = c->transform().position();
      v.cullingMask = c->cullingMask;
      v.anyHeightLayers = c->anyHeightLayers;
      v.shapeTopLimit = c->shapeTopLimit;
      views_.push_back(v);
    }
  }
  return !views_.empty();
}

bool AnimationSystem::InView(const Vector3& position, float height, int layer) {
  if (!TakeViews()) return true;
  const float h = height > 0.0f ? height : 1.8f;
  for (const View& v : views_) {
    const float d2 = (position - v.position).sqrMagnitude();
    if (d2 <= alwaysPoseRadius * alwaysPoseRadius) return true;
    if (!v.cullingMask.Contains(layer)) continue;
    // A camera that draws only low shapes (a map) does not draw a standing figure.
    if (v.shapeTopLimit > 0.0f && !v.anyHeightLayers.Contains(layer) && position.y + h > v.shapeTopLimit) continue;
    // The figure's upright box (arms out included), grown by the margin.
    const float margin = viewMargin + viewMarginSlope * std::sqrt(d2);
    Bounds box;
    box.center = position + Vector3{0.0f, 0.5f * h, 0.0f};
    box.extents = Vector3{0.35f * h + margin, 0.5f * h + margin, 0.35f * h + margin};
    if (GeometryUtility::TestPlanesAABB(v.planes, box)) return true;
  }
  return false;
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
