#pragma once
// Scalar math helpers. Angles are in degrees unless a function names radians; times in seconds.
// Interpolations clamp their factor to 0..1 unless the name says Unclamped.

#include <cmath>
#include <limits>

namespace engine {

struct Mathf {
  static constexpr float PI = 3.14159265358979f;
  static constexpr float Deg2Rad = 0.017453292f;  // degrees -> radians factor
  static constexpr float Rad2Deg = 57.29578f;     // radians -> degrees factor
  static constexpr float Infinity = std::numeric_limits<float>::infinity();
  static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
  /// Smallest positive float: "x > Epsilon" means "x is not zero". Not a comparison tolerance.
  static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

  // --- basic functions --------------------------------------------------------------------
  static constexpr float Abs(float v) { return v < 0.0f ? -v : v; }
  static constexpr int Abs(int v) { return v < 0 ? -v : v; }
  static constexpr float Min(float a, float b) { return a < b ? a : b; }
  static constexpr float Max(float a, float b) { return a > b ? a : b; }
  static constexpr int Min(int a, int b) { return a < b ? a : b; }
  static constexpr int Max(int a, int b) { return a > b ? a : b; }
  /// 1 for zero and positive values, -1 for negative ones.
  static constexpr float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
  static float Sqrt(float v) { return std::sqrt(v); }
  static float Pow(float v, float p) { return std::pow(v, p); }
  static float Exp(float v) { return std::exp(v); }
  static float Log(float v) { return std::log(v); }
  static float Sin(float radians) { return std::sin(radians); }
  static float Cos(float radians) { return std::cos(radians); }
  static float Tan(float radians) { return std::tan(radians); }
  /// Radians. The input is clamped to -1..1 so that a dot product a rounding step past 1 gives no NaN.
  static float Asin(float v) { return std::asin(Clamp(v, -1.0f, 1.0f)); }
  static float Acos(float v) { return std::acos(Clamp(v, -1.0f, 1.0f)); }
  static float Atan(float v) { return std::atan(v); }
  static float Atan2(float y, float x) { return std::atan2(y, x); }
  static float Floor(float v) { return std::floor(v); }
  static float Ceil(float v) { return std::ceil(v); }
  /// Nearest integer value; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
  static float Round(float v) { return std::nearbyint(v); }
  // The *ToInt forms saturate at the int range and give 0 for NaN instead of undefined behaviour.
  static int FloorToInt(float v) { return ToIntSaturated(std::floor(v)); }
  static int CeilToInt(float v) { return ToIntSaturated(std::ceil(v)); }
  static int RoundToInt(float v) { return ToIntSaturated(std::nearbyint(v)); }

  // --- clamping and interpolation ---------------------------------------------------------
  static constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
  static constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  /// a + (b - a)·t with t clamped to 0..1.
  static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  /// Where v lies between a and b as a fraction clamped to 0..1; 0 when a == b.
  static constexpr float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
  }
  /// Moves current towards target by at most maxDelta without passing it (negative maxDelta moves away).
  static constexpr float MoveTowards(float current, float target, float maxDelta) {
    return Abs(target - current) <= maxDelta ? target : current + Sign(target - current) * maxDelta;
  }
  /// s = t²(3 − 2t) with t clamped to 0..1, returns a + (b − a)·s.
  static constexpr float SmoothStep(float a, float b, float t) {
    const float c = Clamp01(t);
    return a + (b - a) * (c * c * (3.0f - 2.0f * c));
  }
  /// True when a and b differ by less than a millionth of the larger magnitude.
  static constexpr bool Approximately(float a, float b) {
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), 8.0f * std::numeric_limits<float>::min());
  }

  // --- wrapping and angles (degrees) ------------------------------------------------------
  /// t wrapped into 0..length (t − floor(t / length)·length); 0 when length is not positive.
  static float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
  }
  /// Triangle wave: t bounces between 0 and length (PingPong(-t) == PingPong(t)).
  static float PingPong(float t, float length) {
    const float r = Repeat(t, length * 2.0f);
    return length - Abs(r - length);
  }
  /// Shortest signed difference target − current in −180..180 degrees.
  static float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
  }
  /// Interpolates angles in degrees the shortest way round; t clamped. The result is not wrapped.
  static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
  /// MoveTowards for angles: takes the shortest way round and stops exactly at target.
  static float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
  }

  // --- damping ------------------------------------------------------------------------------
  /// Critically damped spring of current towards target. `velocity` is the caller's state
  /// (units/s), smoothTime the approximate time to reach the target (s, at least 0.0001),
  /// maxSpeed caps the speed (pass Infinity for none), deltaTime the step (s). Never overshoots.
  /// A non-positive deltaTime returns current and leaves velocity as it is.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                          float deltaTime);
  /// SmoothDamp along the shortest angular difference (degrees); the result is not wrapped.
  static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime);

  /// The damping factor e = 1/(1 + x + 0.48x² + 0.235x³) with x = ω·dt, shared with the vector form.
  static constexpr float SmoothDampDecay(float omegaDt) {
    const float x = omegaDt;
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  }

 private:
  static int ToIntSaturated(float v) {
    if (v != v) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
  }
};

inline float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = SmoothDampDecay(omega * deltaTime);
  const float originalTarget = target;
  // Limit the distance still to cover so that the speed stays below maxSpeed.
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Arrived or passed the target in this step: stop on it.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    velocity = 0.0f;
  }
  return output;
}

inline float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                    float deltaTime) {
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace engine
