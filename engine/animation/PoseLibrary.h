#pragma once
// Procedural humanoid poses: each pose family is a function of the clip's phase (0..1) giving the
// bone rotations of HumanPose. Clips name their family ("walk", "punchRight", "carSit", ...).

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/HumanPose.h"

namespace engine {

class PoseLibrary {
 public:
  /// Index of a pose family, -1 when unknown.
  static int Find(std::string_view family);
  static const std::string& Name(int family);
  static std::vector<std::string> Names();
  /// Fills `out` with the family's pose at `phase` (wrapped into 0..1 by the caller). An unknown
  /// family gives the rest pose.
  static void Evaluate(int family, float phase, HumanPose& out);
};

}  // namespace engine
