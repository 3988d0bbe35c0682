/*
 * Applies a spring and damper force along the line between two anchors before a physics step, then
 * reports its size. PrepareStep leaves the magnitude in lastForce_ for AfterStep, so they must run
 * in that order.
 */
#include "engine/physics/SpringJoint.h"

#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void SpringJoint::Reflect(TypeBuilder<SpringJoint>& t) {
  t.base<Joint>()
      .field("spring", &SpringJoint::spring)
      .field("damper", &SpringJoint::damper)
      .field("minDistance", &SpringJoint::minDistance)
      .field("maxDistance", &SpringJoint::maxDistance)
      .field("tolerance", &SpringJoint::tolerance);
}

float SpringJoint::currentDistance() const { return Vector3::Distance(worldAnchor(), worldConnectedAnchor()); }

void SpringJoint::PrepareStep(float) {
  // Cleared first so the early returns report zero, not the previous step's force.
  lastForce_ = 0.0f;
  Rigidbody* own = ownBody();
  if (!own) return;
  AutoConfigure();
  Rigidbody* other = connectedBody.get();
  // An unregistered body counts as a still anchor: zero velocity, no reaction force.
  if (other && !other->registered()) other = nullptr;
  const Vector3 a = worldAnchor();
  const Vector3 b = worldConnectedAnchor();
  const Vector3 d = b - a;
  const float dist = d.magnitude();
  if (dist < 1e-6f) return;
  const Vector3 dir = d / dist;
  const float lo = Mathf::Max(minDistance, 0.0f);
  const float hi = Mathf::Max(maxDistance, lo);
  // For a range of 1 to 3, distance 5 gives 2 and distance 0.4 gives -0.6.
  const float stretch = dist - Mathf::Clamp(dist, lo, hi);  // > 0 too far apart, < 0 too close
  if (Mathf::Abs(stretch) <= tolerance) return;
  const Vector3 va = own->GetPointVelocity(a);
  const Vector3 vb = other ? other->GetPointVelocity(b) : Vector3::zero;
  const float separating = Vector3::Dot(vb - va, dir);
  // Positive pulls the anchors together; separating is positive when they move apart, so the
  // damper opposes that motion.
  const float force = spring * stretch + damper * separating;
  own->AddForceAtPosition(dir * force, a, ForceMode::Force);
  if (other) other->AddForceAtPosition(-dir * force, b, ForceMode::Force);
  lastForce_ = Mathf::Abs(force);
}

void SpringJoint::AfterStep(float, float& force, float& torque) {
  force = lastForce_;
  torque = 0.0f;
}

}  // namespace engine
