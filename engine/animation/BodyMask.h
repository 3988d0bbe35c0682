#pragma once
// A set of humanoid bones a layer writes (an avatar mask). Named masks: "FullBody", "UpperBody"
// (spine and everything above it, arms and fingers included), "LowerBody" (hips, legs, feet),
// "Arms", "LeftArm", "RightArm", "Head" (neck, head, eyes, jaw); or a list of bone names.

#include <bitset>
#include <string>
#include <string_view>

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Reflection.h"

namespace engine {

class BodyMask {
 public:
  /// The full body.
  BodyMask() { bits_.set(); }
  static BodyMask None() {
    BodyMask m;
    m.bits_.reset();
    return m;
  }
  /// A named mask; throws std::runtime_error naming the mask when unknown.
  static BodyMask Named(std::string_view name);
  /// A mask name (string) or a list of bone names / mask names (united).
  static BodyMask FromJson(const Json& j);

  bool Contains(HumanBodyBones b) const { return bits_.test(static_cast<size_t>(b)); }
  void Set(HumanBodyBones b, bool on = true) { bits_.set(static_cast<size_t>(b), on); }
  bool all() const { return bits_.all(); }
  BodyMask& operator|=(const BodyMask& o) {
    bits_ |= o.bits_;
    return *this;
  }

 private:
  std::bitset<kHumanBoneCount> bits_;
};

}  // namespace engine
