/*
 * Evaluates tyre friction curves and answers contact, pose and bounds queries from the state
 * WheelSolver::Step leaves on the wheel. The solver takes its friction limits from GripAt, then
 * stores contact, compression and spin angle for the getters to read. Bounds and closest point
 * both start from GetWorldPose, so they follow the suspension.
 */
#include "engine/physics/WheelCollider.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
  const float s = Mathf::Abs(slip);
  // With extremumSlip 0, a slip of 0 yields the peak instead of dividing 0 by 0.
  if (s <= extremumSlip) return extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
  // With 0.4/1.0 and 0.8/0.5, slip 0.6 is halfway and gives 0.75.
  if (s < asymptoteSlip && asymptoteSlip > extremumSlip)
    return Mathf::Lerp(extremumValue, asymptoteValue, (s - extremumSlip) / (asymptoteSlip - extremumSlip));
  return asymptoteValue;
}

float WheelFrictionCurve::GripAt(float slip) const {
  const float s = Mathf::Abs(slip);
  // Evaluate is 0 at zero slip, which would leave a resting tyre no friction to hold with.
  const float value = s <= extremumSlip ? extremumValue : Evaluate(s);
  return Mathf::Max(value, 0.0f) * Mathf::Max(stiffness, 0.0f);
}

void WheelCollider::Reflect(TypeBuilder<WheelCollider>& t) {
  t.base<Collider>()
      .field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius)
      .field("mass", &WheelCollider::mass)
      .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque)
      .field("steerAngle", &WheelCollider::steerAngle);
}

std::unique_ptr<btCollisionShape> WheelCollider::BuildShape(const Vector3&) const { return nullptr; }

Collider::ShapeSignature WheelCollider::Signature() const { return {center.x, center.y, center.z, radius, 0, 0, 0, 0}; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  // A missed ray clears grounded_ but leaves the old contact in hit_.
  if (!grounded_ || !registered()) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const Transform& t = transform();
  const Vector3 up = t.up();
  const float travel = Mathf::Max(suspensionDistance, 0.0f);
  // Travel 0.3 at compression 0.5 puts the wheel 0.15 below center.
  position = t.TransformPoint(center) - up * (travel * (1.0f - Mathf::Clamp01(compression_)));
  // Spin applies first, about the axle, then steer; swapped, the steering axis would turn with the
  // spin.
  rotation = t.rotation() * Quaternion::AngleAxis(steerAngle, Vector3::up) * Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

Bounds WheelCollider::bounds() const {
  Vector3 p;
  Quaternion q;
  GetWorldPose(p, q);
  const float r = Mathf::Abs(radius);
  return Bounds(p, Vector3::one * (2.0f * r));
}

Vector3 WheelCollider::ClosestPoint(const Vector3& position) const {
  Vector3 p;
  Quaternion q;
  GetWorldPose(p, q);
  const Vector3 d = position - p;
  const float r = Mathf::Abs(radius);
  // Treats the wheel as a sphere; returning here also keeps a zero-length d from being normalized.
  if (d.sqrMagnitude() <= r * r) return position;
  return p + d.normalized() * r;
}

}  // namespace engine
