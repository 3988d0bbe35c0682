#pragma once
// A designer-authored 1-D curve: keys with value and tangents, cubic Hermite between keys and
// held flat outside the first and last key. Plain data so that settings files can store it.

#include <vector>

namespace engine {

/// One key of a curve. Tangents are slopes (value units per time unit); an infinite tangent on
/// either side of a segment makes the segment a step that holds the left key's value.
struct Keyframe {
  float time = 0.0f;        // key position on the curve's time axis
  float value = 0.0f;       // curve value at `time`
  float inTangent = 0.0f;   // slope arriving at the key
  float outTangent = 0.0f;  // slope leaving the key
};

struct AnimationCurve {
  std::vector<Keyframe> keys;  // in ascending time order (AddKey and SortKeys keep it so)

  /// Value at t: 0 without keys, the first/last value before/after the key range.
  float Evaluate(float t) const;
  /// Inserts the key in time order (after keys with the same time).
  void AddKey(const Keyframe& key);
  /// Restores ascending time order after direct edits of `keys` (stable for equal times).
  void SortKeys();

  /// Straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// The same value from t0 to t1.
  static AnimationCurve Constant(float t0, float t1, float value);
  /// S-shaped ease from (t0, v0) to (t1, v1) with flat ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
};

}  // namespace engine
