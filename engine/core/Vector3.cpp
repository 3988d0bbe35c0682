/*
 * The longer Vector3 operations: normalising, stepping towards a target, projection, angles,
 * clamping and printing. Near-zero lengths are caught before dividing by them. SmoothDamp alone
 * carries state between calls, through the caller's velocity, so the same variable must be passed
 * each step.
 */
#include "engine/core/Vector3.h"

#include <ostream>

namespace engine {

namespace {
constexpr float kNormalizeMinLength = 1e-5f;  // shorter vectors normalise to zero
}  // namespace

Vector3 Vector3::normalized() const {
  // The length in double, so that very long vectors (beyond 1e19) do not overflow to infinity.
  const double dx = x, dy = y, dz = z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (!(length >= kNormalizeMinLength)) return zero;  // also NaN
  return {static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(dz / length)};
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  const Vector3 delta = target - current;
  const float distance = delta.magnitude();
  // The zero test avoids a division by zero when maxDistance is negative.
  if (distance <= maxDistance || distance == 0.0f) return target;
  return current + delta * (maxDistance / distance);
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  // A zero, negative or NaN step changes neither position nor velocity.
  if (!(deltaTime > 0.0f)) return current;
  // The floor keeps omega finite when smoothTime is zero or negative.
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = Mathf::SmoothDampDecay(omega * deltaTime);
  const Vector3 originalTarget = target;
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;
  // Passed the target in this step: stop on it.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    velocity = zero;
  }
  return output;
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  const float sqr = planeNormal.sqrMagnitude();
  if (sqr < 1e-15f) return v;
  // Dividing by the squared length allows any normal length: for v = (1, 3, 0) and normal (0, 2,
  // 0), 6 / 4 = 1.5 removes (0, 3, 0).
  return v - planeNormal * (Dot(v, planeNormal) / sqr);
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  const float sqr = onNormal.sqrMagnitude();
  if (sqr < 1e-15f) return zero;
  return onNormal * (Dot(v, onNormal) / sqr);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  // atan2 of |cross| and dot stays accurate for nearly parallel directions, unlike acos.
  const float lengths = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (lengths < 1e-15f) return 0.0f;
  return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  const float angle = Angle(from, to);
  // A zero dot product, as for parallel directions, keeps the angle positive.
  return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  const float sqr = v.sqrMagnitude();
  if (sqr <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sqr));
}

std::ostream& operator<<(std::ostream& os, Vector3 v) {
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

}  // namespace engine
