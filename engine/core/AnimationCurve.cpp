/*
 * Evaluates keyed curves and builds common shapes. The factories insert through AddKey, so their
 * end points may come in either time order.
 */
#include "engine/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (!(t > keys.front().time)) return keys.front().value;  // also NaN
  if (t >= keys.back().time) return keys.back().value;
  // Curves hold a handful of keys: a linear scan beats a binary search and tolerates bad order.
  size_t i = 1;
  while (i + 1 < keys.size() && keys[i].time <= t) ++i;
  const Keyframe& k0 = keys[i - 1];
  const Keyframe& k1 = keys[i];
  const float span = k1.time - k0.time;
  // Here k0.time <= t < k1.time holds even for unsorted keys, so only a NaN key time fails this
  // test.
  if (!(span > 0.0f)) return k1.value;
  // Slopes are per time unit but s runs 0..1, hence the scaling by span. An ease from (0, 0) to
  // (2, 10) at t = 0.5 has s = 0.25 and yields 0.15625 * 10 = 1.5625.
  const float m0 = k0.outTangent * span;
  const float m1 = k1.inTangent * span;
  if (!std::isfinite(m0) || !std::isfinite(m1)) return k0.value;
  const float s = (t - k0.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  return (2.0f * s3 - 3.0f * s2 + 1.0f) * k0.value + (s3 - 2.0f * s2 + s) * m0 + (-2.0f * s3 + 3.0f * s2) * k1.value +
         (s3 - s2) * m1;
}

// The binary search needs sorted keys; after direct edits call SortKeys first.
void AnimationCurve::AddKey(const Keyframe& key) {
  const auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                                   [](float time, const Keyframe& k) { return time < k.time; });
  keys.insert(at, key);
}

void AnimationCurve::SortKeys() {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero; slope 0 leaves a jump from v0 to v1 just after t0.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  AnimationCurve curve;
  curve.AddKey({t0, v0, slope, slope});
  curve.AddKey({t1, v1, slope, slope});
  return curve;
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  AnimationCurve curve;
  curve.AddKey({t0, value, 0.0f, 0.0f});
  curve.AddKey({t1, value, 0.0f, 0.0f});
  return curve;
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  AnimationCurve curve;
  curve.AddKey({t0, v0, 0.0f, 0.0f});
  curve.AddKey({t1, v1, 0.0f, 0.0f});
  return curve;
}

}  // namespace engine
