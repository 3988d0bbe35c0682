/*
 * Flattens a motion into weighted clips, and reduces such a list to one length or one leading
 * clip.
 */
#include "engine/animation/Motion.h"

#include "engine/animation/BlendTree.h"

namespace engine {

// Defaulted here because destroying the unique_ptr needs the complete BlendTree, which the header
// only forward-declares.
Motion::Motion() = default;
Motion::~Motion() = default;
Motion::Motion(Motion&&) noexcept = default;
Motion& Motion::operator=(Motion&&) noexcept = default;

void Motion::CollectLeaves(const std::vector<float>& params, float weight, std::vector<MotionLeaf>& out) const {
  if (clip) out.push_back({clip.get(), weight});
  else if (tree) tree->CollectLeaves(params, weight, out);
}

float BlendedLength(const std::vector<MotionLeaf>& leaves) {
  float len = 0.0f, total = 0.0f;
  for (const MotionLeaf& l : leaves) {
    len += l.clip->length * l.weight;
    total += l.weight;
  }
  // Lengths 1 s and 2 s weighted 0.25 and 0.75 give 1.75 s.
  return total > 0.0f ? len / total : 0.0f;
}

const MotionLeaf* DominantLeaf(const std::vector<MotionLeaf>& leaves) {
  const MotionLeaf* best = nullptr;
  for (const MotionLeaf& l : leaves)
    if (!best || l.weight > best->weight) best = &l;
  return best;
}

}  // namespace engine
