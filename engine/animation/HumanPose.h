#pragma once
// One pose of the humanoid skeleton: a local rotation per bone, relative to the rig's rest pose
// (standing upright, arms hanging at the sides, looking along +Z), plus an offset of the hips.

#include <array>

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace engine {

class BodyMask;

struct HumanPose {
  std::array<Quaternion, kHumanBoneCount> rotation{};  // local rotation of each bone over the rest pose
  Vector3 hipsOffset = Vector3::zero;                  // hips displacement in the character's space, metres

  Quaternion& operator[](HumanBodyBones b) { return rotation[static_cast<size_t>(b)]; }
  const Quaternion& operator[](HumanBodyBones b) const { return rotation[static_cast<size_t>(b)]; }

  /// The rest pose.
  void SetIdentity();
  /// this = blend from this towards `other` by t (0..1) on every bone.
  void BlendTowards(const HumanPose& other, float t);
  /// The same on the bones of `mask` only (the hips offset follows the Hips bone).
  void BlendTowards(const HumanPose& other, float t, const BodyMask& mask);
};

/// Accumulates a weighted mix of poses (blend trees): Add each pose with its weight, then Finish.
class HumanPoseMixer {
 public:
  void Reset();
  void Add(const HumanPose& pose, float weight);
  /// Writes the normalised mix; false (and `out` untouched) when nothing was added.
  bool Finish(HumanPose& out) const;

 private:
  std::array<Quaternion, kHumanBoneCount> sum_{};
  Vector3 offset_ = Vector3::zero;
  float total_ = 0.0f;
};

}  // namespace engine
