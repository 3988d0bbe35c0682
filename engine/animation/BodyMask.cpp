/*
 * Builds bone sets from mask names or JSON. FromJson passes each string to Named, which tries the
 * fixed group names first and single bone names last. Groups are assembled from the small helpers
 * above it, and unions go through operator|=, so overlapping entries do no harm.
 */
#include "engine/animation/BodyMask.h"

#include <initializer_list>
#include <stdexcept>

namespace engine {
namespace {
using B = HumanBodyBones;

BodyMask Of(std::initializer_list<B> bones) {
  BodyMask m = BodyMask::None();
  for (B b : bones) m.Set(b);
  return m;
}

// Both ends are inclusive and the walk follows enum values, so a finger range relies on the enum
// keeping each hand contiguous: LeftThumbProximal (24) to LeftLittleDistal (38) sets 15 bones.
BodyMask Range(BodyMask m, B first, B last) {
  for (int i = static_cast<int>(first); i <= static_cast<int>(last); ++i) m.Set(static_cast<B>(i));
  return m;
}

BodyMask LeftArm() {
  return Range(Of({B::LeftShoulder, B::LeftUpperArm, B::LeftLowerArm, B::LeftHand}), B::LeftThumbProximal,
               B::LeftLittleDistal);
}
BodyMask RightArm() {
  return Range(Of({B::RightShoulder, B::RightUpperArm, B::RightLowerArm, B::RightHand}), B::RightThumbProximal,
               B::RightLittleDistal);
}
BodyMask Head() { return Of({B::Neck, B::Head, B::LeftEye, B::RightEye, B::Jaw}); }
}  // namespace

BodyMask BodyMask::Named(std::string_view name) {
  if (name == "FullBody" || name == "Full Body" || name.empty()) return BodyMask();
  if (name == "None") return None();
  if (name == "LeftArm") return LeftArm();
  if (name == "RightArm") return RightArm();
  if (name == "Arms") {
    BodyMask m = LeftArm();
    m |= RightArm();
    return m;
  }
  // Matched before the bone lookup, so "Head" gives all five head and neck bones, not the single
  // bone.
  if (name == "Head") return Head();
  if (name == "UpperBody") {
    BodyMask m = Of({B::Spine, B::Chest, B::UpperChest});
    m |= Head();
    m |= LeftArm();
    m |= RightArm();
    return m;
  }
  if (name == "LowerBody")
    return Of({B::Hips, B::LeftUpperLeg, B::RightUpperLeg, B::LeftLowerLeg, B::RightLowerLeg, B::LeftFoot,
               B::RightFoot, B::LeftToes, B::RightToes});
  const B single = HumanBoneFromName(name);
  if (single != B::LastBone) return Of({single});
  throw std::runtime_error("unknown body mask or bone '" + std::string(name) +
                           "' (masks: FullBody, UpperBody, LowerBody, Arms, LeftArm, RightArm, Head, None)");
}

BodyMask BodyMask::FromJson(const Json& j) {
  if (j.is_null()) return BodyMask();
  if (j.is_string()) return Named(j.get<std::string>());
  if (!j.is_array()) throw std::runtime_error("a body mask is a name or a list of bone names");
  // Starts empty, so [] selects no bones, whereas null selects the whole body.
  BodyMask m = None();
  for (const Json& item : j) {
    if (!item.is_string()) throw std::runtime_error("a body mask list holds bone names (strings)");
    m |= Named(item.get<std::string>());
  }
  return m;
}

}  // namespace engine
