#pragma once
// Rotation as a unit quaternion (Hamilton product, the same numbers as GLM) in the world frame
// +X right, +Y up, +Z forward (left-handed). A positive angle about +Y turns forward towards right,
// about +X turns forward towards down, about +Z turns up towards left.
//
// Euler angles are degrees (x pitch, y yaw, z roll), applied roll first, then pitch, then yaw,
// about the world axes: Euler(x, y, z) = AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
// They are read back in 0..360.

#include <cmath>
#include <iosfwd>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static const Quaternion identity;

  /// Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) is this rotation.
  /// Pitch is taken in −90..90 (read as 270..360 and 0..90). At the pitch poles (±90) yaw and roll
  /// turn about the same axis; the whole turn is then reported as yaw and roll reads 0.
  Vector3 eulerAngles() const;
  /// Unit length; identity for a (near) zero quaternion.
  Quaternion normalized() const;
  void Normalize() { *this = normalized(); }
  /// Angle in degrees (0..360) and unit axis; axis (1, 0, 0) for a zero turn.
  void ToAngleAxis(float& degrees, Vector3& axis) const;

  static Quaternion Euler(float pitchDegrees, float yawDegrees, float rollDegrees);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  /// Turn of `degrees` about axis (normalised here); identity for a zero axis.
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  /// The rotation whose forward axis points along `forward` and whose up axis lies in the plane of
  /// forward and `up`. Identity for a zero forward. When forward is parallel to up (or up is zero)
  /// the result is the shortest turn of world forward onto `forward`.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up);
  /// The shortest rotation turning direction `from` onto direction `to`. Identity when either is
  /// zero. For opposite directions: a half turn about an axis perpendicular to `from`, chosen as
  /// close to world up as possible (forward -> back turns about up, keeping up).
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Inverse(Quaternion q);
  /// Member form of Inverse(q).
  Quaternion Inverse() const { return Inverse(*this); }
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// Angle in degrees (0..180) of the rotation taking a to b.
  static float Angle(Quaternion a, Quaternion b);
  /// Componentwise blend along the shorter arc, normalised; t clamped to 0..1.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
  /// Spherical blend along the shorter arc; t clamped to 0..1.
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  /// Turns `from` towards `to` by at most maxDegrees, stopping exactly on `to`.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

// In the header: every bone's world rotation goes through it. The norm is taken in double and
// each component divided by it in double, then rounded to float once; the packed form below does
// the same IEEE operations two components at a time.
inline Quaternion Quaternion::normalized() const {
  const double dx = x, dy = y, dz = z, dw = w;
  const double n = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
  if (!(n > 1e-30)) return identity;
#if defined(__SSE2__)
  const __m128d nn = _mm_set1_pd(n);
  const __m128 lo = _mm_cvtpd_ps(_mm_div_pd(_mm_set_pd(dy, dx), nn));
  const __m128 hi = _mm_cvtpd_ps(_mm_div_pd(_mm_set_pd(dw, dz), nn));
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_movelh_ps(lo, hi));
  return {out[0], out[1], out[2], out[3]};
#else
  return {static_cast<float>(dx / n), static_cast<float>(dy / n), static_cast<float>(dz / n), static_cast<float>(dw / n)};
#endif
}

/// Hamilton product: (a * b) * v == a * (b * v).
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// Rotates v by the (unit) rotation q.
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = 2.0f * Vector3::Cross(u, v);
  return v + q.w * t + Vector3::Cross(u, t);
}

/// Same rotation: q and −q compare equal. Tolerance |dot| > 1 − 1e-6.
constexpr bool operator==(Quaternion a, Quaternion b) { return Mathf::Abs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }
constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

inline glm::quat ToGlm(Quaternion q) {
  glm::quat g;
  g.x = q.x;
  g.y = q.y;
  g.z = q.z;
  g.w = q.w;
  return g;
}
inline Quaternion FromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

std::ostream& operator<<(std::ostream& os, Quaternion q);

}  // namespace engine
