#pragma once
// Draws a jointed figure from a bone hierarchy: a capsule from every bone to each of its child
// bones, thicker along the spine, and a sphere for the head. Bones are `root` and its descendants
// that carry no renderer of their own; with `root` unset they are the descendants of this entity
// (the character, which holds the skeleton but is no bone: no segment starts at its origin); entities with a renderer (a held
// gun, a prop) and everything below them are left to their own renderers. The figure follows the
// bones every frame, so whatever poses the skeleton (animation, ragdoll) is what is drawn.
//
// Level of detail: the distance from a perspective camera to the figure picks the tessellation
// (full within `detailDistance`, coarse up to `coarseDistance`, very coarse beyond); the coarse
// levels leave out the fingers (the palm stays), the eyes and the jaw, and thin parts (fingers,
// r < 4 cm) always take the next coarser mesh. Beyond `drawDistance`, or outside the view, the
// figure is not drawn. Orthographic views (maps) draw the very coarse level at any distance.

#include <array>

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
  float detailDistance = 10.0f;  // m, full detail within
  float coarseDistance = 40.0f;  // m, the very coarse level beyond
  float drawDistance = 120.0f;   // m, not drawn beyond (0: no limit)

  static void Reflect(TypeBuilder<SkeletonRenderer>& t) {
    t.base<Renderer>()
        .field("root", &SkeletonRenderer::root)
        .field("limbRadius", &SkeletonRenderer::limbRadius)
        .field("torsoRadius", &SkeletonRenderer::torsoRadius)
        .field("headRadius", &SkeletonRenderer::headRadius)
        .field("detailDistance", &SkeletonRenderer::detailDistance)
        .field("coarseDistance", &SkeletonRenderer::coarseDistance)
        .field("drawDistance", &SkeletonRenderer::drawDistance);
  }

  /// Levels of detail: 0 full, 1 coarse, 2 very coarse.
  static constexpr int kLevels = 3;
  /// Tessellation of one level: around the axis and from pole to pole (see Primitives::Round).
  struct Tessellation {
    int capsuleSegments, capsuleRings, sphereSegments, sphereRings;
  };
  static constexpr std::array<Tessellation, kLevels> kTessellation = {{{10, 6, 16, 10}, {6, 4, 10, 6}, {4, 2, 6, 4}}};

  /// The level drawn at `distance` m from a perspective camera; -1 beyond the draw distance.
  int DetailAt(float distance) const;

  /// Number of capsules and spheres drawn in the last submit.
  int partCount() const { return parts_; }
  /// Triangles submitted in the last submit.
  int triangleCount() const { return triangles_; }
  /// Level drawn in the last submit; -1 when the figure was culled (out of view or too far).
  int lastDetail() const { return lastDetail_; }

  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

 private:
  const Transform& Top() const;
  int parts_ = 0;
  int triangles_ = 0;
  int lastDetail_ = -1;
};

}  // namespace engine
