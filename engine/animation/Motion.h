#pragma once
// What a state plays: one clip, a blend tree of motions, or nothing (an empty state).

#include <memory>
#include <vector>

#include "engine/animation/AnimationClip.h"

namespace engine {

class BlendTree;

/// One clip of a motion with its share of the blend.
struct MotionLeaf {
  const AnimationClip* clip = nullptr;
  float weight = 0.0f;
};

class Motion {
 public:
  Motion();
  ~Motion();
  Motion(Motion&&) noexcept;
  Motion& operator=(Motion&&) noexcept;

  std::shared_ptr<const AnimationClip> clip;  // set for a clip motion
  std::unique_ptr<BlendTree> tree;            // set for a blend tree

  bool empty() const { return !clip && !tree; }
  /// Appends the clips with their weights (scaled by `weight`); `params` are the animator's
  /// parameter values as floats (bools 0/1), indexed like the controller's parameters.
  void CollectLeaves(const std::vector<float>& params, float weight, std::vector<MotionLeaf>& out) const;
};

/// Length (seconds) of a blend of leaves: the weighted mean of their lengths.
float BlendedLength(const std::vector<MotionLeaf>& leaves);
/// The leaf with the largest weight (the first of equals), or null.
const MotionLeaf* DominantLeaf(const std::vector<MotionLeaf>& leaves);

}  // namespace engine
