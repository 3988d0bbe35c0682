/*
 * Converts between bone enum values and their names through one table indexed by enum value. Both
 * directions use LastBone as the "no bone" value.
 */
#include "engine/animation/HumanBodyBones.h"

#include <array>

namespace engine {
namespace {
// Entries must stay in enum order, which is why UpperChest comes last, after the fingers, and not
// beside Chest. Swapping two entries would still compile but misname bones, and leaving one out
// would put a null pointer at the end that the name search then compares against.
constexpr std::array<const char*, kHumanBoneCount> kNames = {
    "Hips",
    "LeftUpperLeg",
    "RightUpperLeg",
    "LeftLowerLeg",
    "RightLowerLeg",
    "LeftFoot",
    "RightFoot",
    "Spine",
    "Chest",
    "Neck",
    "Head",
    "LeftShoulder",
    "RightShoulder",
    "LeftUpperArm",
    "RightUpperArm",
    "LeftLowerArm",
    "RightLowerArm",
    "LeftHand",
    "RightHand",
    "LeftToes",
    "RightToes",
    "LeftEye",
    "RightEye",
    "Jaw",
    "LeftThumbProximal",
    "LeftThumbIntermediate",
    "LeftThumbDistal",
    "LeftIndexProximal",
    "LeftIndexIntermediate",
    "LeftIndexDistal",
    "LeftMiddleProximal",
    "LeftMiddleIntermediate",
    "LeftMiddleDistal",
    "LeftRingProximal",
    "LeftRingIntermediate",
    "LeftRingDistal",
    "LeftLittleProximal",
    "LeftLittleIntermediate",
    "LeftLittleDistal",
    "RightThumbProximal",
    "RightThumbIntermediate",
    "RightThumbDistal",
    "RightIndexProximal",
    "RightIndexIntermediate",
    "RightIndexDistal",
    "RightMiddleProximal",
    "RightMiddleIntermediate",
    "RightMiddleDistal",
    "RightRingProximal",
    "RightRingIntermediate",
    "RightRingDistal",
    "RightLittleProximal",
    "RightLittleIntermediate",
    "RightLittleDistal",
    "UpperChest",
};
}  // namespace

const char* HumanBoneName(HumanBodyBones bone) {
  const int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount ? kNames[static_cast<size_t>(i)] : "";
}

// Linear search with an exact, case-sensitive match: "Jaw" returns value 23, while "jaw" or an
// empty name runs through the table and returns LastBone.
HumanBodyBones HumanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (name == kNames[static_cast<size_t>(i)]) return static_cast<HumanBodyBones>(i);
  return HumanBodyBones::LastBone;
}

}  // namespace engine
