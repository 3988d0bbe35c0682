#pragma once
// Read-only views of an animator layer's state and transition, as returned by the Animator.

#include <string>
#include <string_view>

namespace engine {

struct AnimatorStateInfo {
  std::string name;       // short state name; empty when there is no state
  std::string layerName;
  int shortNameHash = 0;  // hash of the short name (AnimatorStringToHash)
  int fullPathHash = 0;   // hash of "<layer>.<state>"
  int tagHash = 0;
  std::string tag;
  /// Unrolled: the integer part counts completed cycles; 1.0 = the motion has played once. For a
  /// state that does not loop it keeps growing past 1 while the last pose is held.
  float normalizedTime = 0.0f;
  float length = 0.0f;           // seconds of one cycle at speed 1 (blend trees: weighted mean)
  float speed = 1.0f;            // the state's speed setting
  float speedMultiplier = 1.0f;  // value of its speed parameter (1 without one)
  bool loop = false;

  /// True for the short name or "<layer>.<state>".
  bool IsName(std::string_view n) const {
    if (name.empty()) return false;
    if (n == name) return true;
    return n.size() == layerName.size() + 1 + name.size() && n.substr(0, layerName.size()) == layerName &&
           n[layerName.size()] == '.' && n.substr(layerName.size() + 1) == name;
  }
  bool IsTag(std::string_view t) const { return !name.empty() && t == tag; }
};

struct AnimatorTransitionInfo {
  bool active = false;
  float normalizedTime = 0.0f;  // progress of the cross-fade 0..1
  float duration = 0.0f;        // seconds
  bool anyState = false;
};

}  // namespace engine
