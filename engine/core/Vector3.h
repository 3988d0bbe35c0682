#pragma once
// 3-vector in the world frame: +X right, +Y up, +Z forward (left-handed). Angles in degrees.

#include <iosfwd>

#include <glm/vec3.hpp>

#include "engine/core/Mathf.h"

namespace engine {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static const Vector3 zero;     // (0, 0, 0)
  static const Vector3 one;      // (1, 1, 1)
  static const Vector3 up;       // (0, 1, 0)
  static const Vector3 down;     // (0, -1, 0)
  static const Vector3 left;     // (-1, 0, 0)
  static const Vector3 right;    // (1, 0, 0)
  static const Vector3 forward;  // (0, 0, 1)
  static const Vector3 back;     // (0, 0, -1)

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  /// Unit vector in the same direction; the zero vector when the length is below 1e-5.
  Vector3 normalized() const;
  void Normalize() { *this = normalized(); }

  constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  /// Ordinary cross product: Cross(up, forward) = right, Cross(right, up) = forward.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Min(Vector3 a, Vector3 b) {
    return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
  }
  static constexpr Vector3 Max(Vector3 a, Vector3 b) {
    return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
  }
  static float Distance(Vector3 a, Vector3 b);
  /// a + (b − a)·t with t clamped to 0..1.
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  /// Moves current towards target by at most maxDistance without passing it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
  /// Critically damped spring (see Mathf::SmoothDamp), on the whole vector: velocity is the
  /// caller's state (units/s), maxSpeed caps its length (Infinity for none), deltaTime in s.
  static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);
  /// v without its component along planeNormal (the normal need not be unit; zero normal keeps v).
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  /// v's component along onNormal (zero for a zero onNormal).
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  /// Mirror of direction about the plane with unit normal n.
  static constexpr Vector3 Reflect(Vector3 direction, Vector3 n);
  /// Unsigned angle between the directions in degrees (0..180); 0 when either is zero.
  static float Angle(Vector3 from, Vector3 to);
  /// Angle(from, to) signed by the turn about axis: positive when turning from -> to is a
  /// positive rotation about axis (SignedAngle(forward, right, up) = +90).
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  /// v shortened to maxLength when longer.
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
/// Equal when the squared distance is below 1e-10 (a distance of 1e-5).
constexpr bool operator==(Vector3 a, Vector3 b) { return (a - b).sqrMagnitude() < 1e-10f; }
constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

constexpr Vector3 Vector3::Reflect(Vector3 direction, Vector3 n) { return direction - 2.0f * Dot(n, direction) * n; }

inline glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }

std::ostream& operator<<(std::ostream& os, Vector3 v);

}  // namespace engine
