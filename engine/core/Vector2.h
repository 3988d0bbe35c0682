/*
 * A small value type for 2D math, passed by value and mostly constexpr, with conversions to and
 * from glm at the end. Functions return new vectors; only Normalize and the compound assignments
 * change the object. Lengths come from sqrMagnitude where float precision is enough, while
 * normalized computes its own in double.
 */
#pragma once
// 2-vector for screen, touch and stick values (+x right, +y up).

#include <iosfwd>

#include <glm/vec2.hpp>

#include "engine/core/Mathf.h"

namespace engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  // Only declared here, because Vector2 is still incomplete inside its own body; the definitions
  // follow the struct.
  static const Vector2 zero;   // (0, 0)
  static const Vector2 one;    // (1, 1)
  static const Vector2 up;     // (0, 1)
  static const Vector2 down;   // (0, -1)
  static const Vector2 left;   // (-1, 0)
  static const Vector2 right;  // (1, 0)

  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  /// Unit vector in the same direction; the zero vector when the length is below 1e-5.
  Vector2 normalized() const {
    // In double the squares of large floats fit: 1e20 squared is 1e40, beyond the float range.
    const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (!(length >= 1e-5)) return Vector2{};  // also NaN
    return {static_cast<float>(x / length), static_cast<float>(y / length)};
  }
  void Normalize() { *this = normalized(); }

  constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vector2 a, Vector2 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }
  /// a + (b − a)·t with t clamped to 0..1.
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Values of t outside 0..1 extrapolate: from 0 to 3 with t = 2 gives 6.
  static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  /// v shortened to maxLength when longer.
  static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
    const float sqr = v.sqrMagnitude();
    // Comparing squares saves the root for short vectors. The zero vector also returns here, so
    // the division below never sees a zero length. For (3, 4) and a limit of 2, 25 exceeds 4, s is
    // 0.4 and the result is (1.2, 1.6).
    if (sqr <= maxLength * maxLength) return v;
    const float s = maxLength / std::sqrt(sqr);
    return {v.x * s, v.y * s};
  }
};

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
/// Equal when the squared distance is below 1e-10, as for Vector3.
constexpr bool operator==(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude() < 1e-10f; }
// Shares the tolerance of ==, so nearly equal vectors do not count as different, while a NaN
// component makes them unequal.
constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

inline glm::vec2 ToGlm(Vector2 v) { return {v.x, v.y}; }
inline Vector2 FromGlm(const glm::vec2& v) { return {v.x, v.y}; }

std::ostream& operator<<(std::ostream& os, Vector2 v);

}  // namespace engine
