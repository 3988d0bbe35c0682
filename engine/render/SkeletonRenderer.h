#pragma once
// Draws a jointed figure from a bone hierarchy: a capsule from every bone to each of its child
// bones, thicker along the spine, and a sphere for the head. Bones are `root` and its descendants
// that carry no renderer of their own; with `root` unset they are the descendants of this entity
// (the character, which holds the skeleton but is no bone: no segment starts at its origin); entities with a renderer (a held
// gun, a prop) and everything below them are left to their own renderers. The figure follows the
// bones every frame, so whatever poses the skeleton (animation, ragdoll) is what is drawn.

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

class SkeletonRenderer : public Renderer {
 public:
  Ref<Transform> root;          // first bone (e.g. the hips); unset: the children of this entity
  float limbRadius = 0.06f;     // m, arms and legs (at most 0.4 × the bone's length)
  float torsoRadius = 0.13f;    // m, bones named hips/spine/chest/neck
  float headRadius = 0.11f;     // m, the bone named head

  static void Reflect(TypeBuilder<SkeletonRenderer>& t) {
    t.base<Renderer>()
        .field("root", &SkeletonRenderer::root)
        .field("limbRadius", &SkeletonRenderer::limbRadius)
        .field("torsoRadius", &SkeletonRenderer::torsoRadius)
        .field("headRadius", &SkeletonRenderer::headRadius);
  }

  /// Number of capsules and spheres drawn in the last submit.
  int partCount() const { return parts_; }

  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

 private:
  const Transform& Top() const;
  int parts_ = 0;
};

}  // namespace engine
