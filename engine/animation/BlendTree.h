#pragma once
// A blend of motions driven by one parameter (1D, by thresholds) or two (2D freeform cartesian,
// by positions). Weights always add up to 1.

#include <string>
#include <vector>

#include "engine/animation/Motion.h"
#include "engine/core/Vector2.h"

namespace engine {

class BlendTree {
 public:
  enum class Type { Simple1D, Freeform2D };
  struct Child {
    Motion motion;
    float threshold = 0.0f;             // 1D position on the parameter axis
    Vector2 position = Vector2{0, 0};  // 2D position (x = first parameter, y = second)
  };

  Type type = Type::Simple1D;
  int parameterX = -1;  // parameter index (1D and the 2D x axis)
  int parameterY = -1;  // parameter index of the 2D y axis
  std::vector<Child> children;  // 1D: by ascending threshold

  /// Weight of each child for the given parameter values (size = children.size()).
  void Weights(float x, float y, std::vector<float>& out) const;
  void CollectLeaves(const std::vector<float>& params, float weight, std::vector<MotionLeaf>& out) const;

 private:
  /// Weights into `out` (children.size() zeros on entry).
  void WeightsInto(float x, float y, float* out) const;
};

}  // namespace engine
