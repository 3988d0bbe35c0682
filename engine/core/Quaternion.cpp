#include "engine/core/Quaternion.h"

#include <cmath>
#include <numbers>
#include <ostream>

namespace engine {

namespace {

// Conversions run in double: Euler reads near the pitch poles and half-turn detection need the
// extra precision, and the results are rounded to float once at the end.
struct QuatD {
  double x, y, z, w;
};

QuatD Mul(const QuatD& a, const QuatD& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion ToFloatNormalized(const QuatD& q) {
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(n > 1e-30)) return Quaternion::identity;
  return {static_cast<float>(q.x / n), static_cast<float>(q.y / n), static_cast<float>(q.z / n),
          static_cast<float>(q.w / n)};
}

constexpr double kRad2DegD = 57.295779513082320876798;
constexpr double kDeg2RadD = 0.017453292519943295769237;

// Degrees wrapped into [0, 360). A value a rounding step below 360 (the float reading of a tiny
// negative angle) reads as 0, so that "no turn" never reads back as 359.9999.
float WrapDegrees360(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0.0) r += 360.0;
  const float f = static_cast<float>(r);
  if (f >= 360.0f - 1e-4f || f == 0.0f) return 0.0f;  // also turns -0 into +0
  return f;
}

struct Vec3D {
  double x, y, z;
};
Vec3D ToD(Vector3 v) { return {v.x, v.y, v.z}; }
double DotD(const Vec3D& a, const Vec3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3D CrossD(const Vec3D& a, const Vec3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit vector, or all zeros when shorter than minLength.
Vec3D NormalizedD(const Vec3D& v, double minLength) {
  const double n = std::sqrt(DotD(v, v));
  if (!(n > 0.0 && n >= minLength)) return {0.0, 0.0, 0.0};  // also NaN
  return {v.x / n, v.y / n, v.z / n};
}
bool IsZeroD(const Vec3D& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// Rotation whose columns are the orthonormal basis (right, up, forward).
Quaternion FromBasis(const Vec3D& r, const Vec3D& u, const Vec3D& f) {
  const double m00 = r.x, m10 = r.y, m20 = r.z;
  const double m01 = u.x, m11 = u.y, m21 = u.z;
  const double m02 = f.x, m12 = f.y, m22 = f.z;
  const double trace = m00 + m11 + m22;
  QuatD q{};
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return ToFloatNormalized(q);
}

}  // namespace

Quaternion Quaternion::Euler(float pitchDegrees, float yawDegrees, float rollDegrees) {
  const double hx = pitchDegrees * kDeg2RadD * 0.5;
  const double hy = yawDegrees * kDeg2RadD * 0.5;
  const double hz = rollDegrees * kDeg2RadD * 0.5;
  const QuatD qx{std::sin(hx), 0.0, 0.0, std::cos(hx)};
  const QuatD qy{0.0, std::sin(hy), 0.0, std::cos(hy)};
  const QuatD qz{0.0, 0.0, std::sin(hz), std::cos(hz)};
  return ToFloatNormalized(Mul(Mul(qy, qx), qz));
}

Vector3 Quaternion::eulerAngles() const {
  double qx = x, qy = y, qz = z, qw = w;
  const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (!(n > 1e-30)) return Vector3::zero;
  qx /= n;
  qy /= n;
  qz /= n;
  qw /= n;
  // Entries of the rotation matrix R = Ry·Rx·Rz:
  //   m12 = −sin(pitch), m02 = sin(yaw)·cos(pitch), m22 = cos(yaw)·cos(pitch),
  //   m10 = cos(pitch)·sin(roll), m11 = cos(pitch)·cos(roll).
  const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  const double m01 = 2.0 * (qx * qy - qw * qz);
  const double m02 = 2.0 * (qx * qz + qw * qy);
  const double m10 = 2.0 * (qx * qy + qw * qz);
  const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  const double m12 = 2.0 * (qy * qz - qw * qx);
  const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  const double sinPitch = -m12;
  const double cosPitch = std::hypot(m10, m11);
  double pitch, yaw, roll;
  // Within ~6e-5 degrees of a pole the float input cannot separate yaw from roll any more.
  if (cosPitch > 1e-6) {
    pitch = std::atan2(sinPitch, cosPitch);
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // Pitch ±90: R = Ry(yaw ∓ roll)·Rx(±90); report the whole turn as yaw with roll 0.
    pitch = sinPitch > 0.0 ? 0.5 * std::numbers::pi : -0.5 * std::numbers::pi;
    roll = 0.0;
    yaw = sinPitch > 0.0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
  }
  return {WrapDegrees360(pitch * kRad2DegD), WrapDegrees360(yaw * kRad2DegD), WrapDegrees360(roll * kRad2DegD)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
  const Quaternion q = normalized();
  const double s = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                             static_cast<double>(q.z) * q.z);
  if (s < 1e-12) {
    degrees = 0.0f;
    axis = Vector3::right;
    return;
  }
  degrees = static_cast<float>(2.0 * std::atan2(s, static_cast<double>(q.w)) * kRad2DegD);
  axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const double length = std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                                  static_cast<double>(axis.z) * axis.z);
  if (!(length > 1e-12)) return identity;
  const double half = degrees * kDeg2RadD * 0.5;
  const double s = std::sin(half) / length;
  return ToFloatNormalized({axis.x * s, axis.y * s, axis.z * s, std::cos(half)});
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vec3D f = NormalizedD(ToD(forward), 1e-5);
  if (IsZeroD(f)) return identity;
  Vec3D r = NormalizedD(CrossD(ToD(up), f), 1e-6 * std::sqrt(DotD(ToD(up), ToD(up))));
  if (IsZeroD(r)) return FromToRotation(Vector3::forward, forward);
  // Rebuild right from up so the basis stays orthonormal when up is nearly parallel to forward.
  const Vec3D u = NormalizedD(CrossD(f, r), 0.0);
  r = CrossD(u, f);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vec3D a = NormalizedD(ToD(from), 1e-5);
  const Vec3D b = NormalizedD(ToD(to), 1e-5);
  if (IsZeroD(a) || IsZeroD(b)) return identity;
  const double dot = DotD(a, b);
  const Vec3D c = CrossD(a, b);
  if (dot < 0.0 && DotD(c, c) < 1e-14) {
    // Opposite directions: any perpendicular axis works; prefer the one closest to world up.
    const Vec3D hint = std::fabs(a.y) < 0.9 ? Vec3D{0.0, 1.0, 0.0} : Vec3D{0.0, 0.0, 1.0};
    const Vec3D axis = NormalizedD(CrossD(CrossD(a, hint), a), 0.0);
    return ToFloatNormalized({axis.x, axis.y, axis.z, 0.0});
  }
  // Half-way quaternion: vector part a × b, scalar part 1 + a·b, normalised.
  return ToFloatNormalized({c.x, c.y, c.z, 1.0 + dot});
}

Quaternion Quaternion::Inverse(Quaternion q) {
  const float sqr = Dot(q, q);
  if (!(sqr > 1e-30f)) return identity;
  return {-q.x / sqr, -q.y / sqr, -q.z / sqr, q.w / sqr};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // Angle of the relative rotation a⁻¹·b from atan2 of its vector and scalar parts: accurate for
  // small angles too, where acos of the dot product would lose them.
  const Quaternion na = a.normalized();
  const Quaternion nb = b.normalized();
  const QuatD r = Mul({-na.x, -na.y, -na.z, na.w}, {nb.x, nb.y, nb.z, nb.w});
  const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) * kRad2DegD);
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  const double sb = Dot(a, b) < 0.0f ? -1.0 : 1.0;  // blend along the shorter arc
  const double ta = 1.0 - t;
  const double tb = t * sb;
  return ToFloatNormalized({a.x * ta + b.x * tb, a.y * ta + b.y * tb, a.z * ta + b.z * tb, a.w * ta + b.w * tb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  const Quaternion na = a.normalized();
  Quaternion nb = b.normalized();
  double cosTheta = Dot(na, nb);
  if (cosTheta < 0.0) {
    nb = {-nb.x, -nb.y, -nb.z, -nb.w};
    cosTheta = -cosTheta;
  }
  if (cosTheta > 0.99999) return LerpUnclamped(na, nb, t);  // nearly equal: the chord is the arc
  const double theta = std::acos(cosTheta);
  const double sinTheta = std::sin(theta);
  const double wa = std::sin((1.0 - t) * theta) / sinTheta;
  const double wb = std::sin(t * theta) / sinTheta;
  return ToFloatNormalized(
      {na.x * wa + nb.x * wb, na.y * wa + nb.y * wb, na.z * wa + nb.z * wb, na.w * wa + nb.w * wb});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle <= maxDegrees || angle == 0.0f) return to;
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

std::ostream& operator<<(std::ostream& os, Quaternion q) {
  return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace engine
