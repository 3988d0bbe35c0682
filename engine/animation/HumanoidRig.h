#pragma once
// The procedural humanoid skeleton: one entity per standard bone under the character's entity,
// laid out for a character of a given height (1.8 m reference) in the rest pose: upright, arms
// hanging at the sides, looking along +Z. Bones already present under the character (a template
// that carries its own rig, e.g. with ragdoll bodies on the bones) are found by name and reused.

#include <array>
#include <cstdint>

#include "engine/animation/HumanBodyBones.h"
#include "engine/animation/HumanPose.h"
#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Transform.h"
#include "engine/core/Vector3.h"

namespace engine {

class Entity;

class HumanoidRig {
 public:
  /// Layout of one bone for the reference height.
  struct BoneLayout {
    HumanBodyBones bone;
    HumanBodyBones parent;  // LastBone: the character's own entity
    Vector3 position;       // rest position relative to the parent bone, metres
    Vector3 axis;           // local direction of the segment
    float length;           // metres
    float radius;           // metres
  };
  static constexpr float kReferenceHeight = 1.8f;  // metres
  /// Bone layouts in creation order (parents first).
  static const std::array<BoneLayout, kHumanBoneCount>& Layouts();
  static const BoneLayout& Layout(HumanBodyBones bone);

  /// Finds the bones under `root` by name and, with `createMissing`, creates the missing ones
  /// (with a HumanBone component) scaled to `height`. Returns the number of bones created.
  int Bind(Entity& root, float height, bool createMissing);
  void Unbind();
  bool bound() const { return bound_; }

  /// The bone's transform, or null when the rig lacks it (or it was destroyed).
  Transform* bone(HumanBodyBones b) const;
  /// Writes the pose into the bone transforms (local rotation = rest rotation * pose rotation).
  void ApplyPose(const HumanPose& pose);
  /// Records the bones' world positions; velocities are the change since the previous call / dt.
  void TrackVelocities(float dt);
  /// World velocity of the bone over the last animation update, m/s (zero before two updates).
  /// A bone left out by SetVelocityBones answers with its nearest measured ancestor's.
  Vector3 velocity(HumanBodyBones b) const { return velocity_[static_cast<size_t>(velocitySource_[static_cast<size_t>(b)])]; }
  /// Measures only the bones of `boneMask` (bit i: HumanBodyBones(i)) and their ancestors at each
  /// TrackVelocities; 0 measures every bone.
  void SetVelocityBones(uint64_t boneMask);
  /// Gives every bone the same velocity (until the next TrackVelocities).
  void SetAllVelocities(const Vector3& v) { velocity_.fill(v); }
  /// True when a hand bone carries an active entity that is not one of the rig's bones (a held
  /// gun, whose muzzle must follow the hand every update).
  bool HoldsAttachment() const;
  /// Rest local rotation of a bone as bound.
  Quaternion restRotation(HumanBodyBones b) const { return restRotation_[static_cast<size_t>(b)]; }

 private:
  bool IsBone(const Transform* t) const;

  std::array<Ref<Transform>, kHumanBoneCount> bones_{};
  std::array<Quaternion, kHumanBoneCount> restRotation_{};
  std::array<Vector3, kHumanBoneCount> restPosition_{};
  std::array<Vector3, kHumanBoneCount> lastWorld_{};
  std::array<Vector3, kHumanBoneCount> velocity_{};
  std::array<uint8_t, kHumanBoneCount> velocitySource_ = AllBones();  // bone whose velocity each bone reports
  std::array<uint8_t, kHumanBoneCount> measured_ = AllLayoutSlots();  // layout slots measured, parents first
  size_t measuredCount_ = kHumanBoneCount;
  static std::array<uint8_t, kHumanBoneCount> AllBones();
  static std::array<uint8_t, kHumanBoneCount> AllLayoutSlots();
  std::array<size_t, 2> handBones_{};  // rig bones among each hand's children as bound (left, right)
  bool haveLast_ = false;
  bool bound_ = false;
};

}  // namespace engine
