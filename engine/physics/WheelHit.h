#pragma once
// Ground contact of a wheel, as WheelCollider::GetGroundHit reports it.

#include "engine/core/Vector3.h"

namespace engine {

class Collider;

struct WheelHit {
  Vector3 point = Vector3::zero;        // contact point on the ground, world
  Vector3 normal = Vector3::up;         // ground normal at the point
  Vector3 forwardDir = Vector3::forward;  // rolling direction in the ground plane (steer included)
  Vector3 sidewaysDir = Vector3::right;   // to the wheel's right in the ground plane
  float force = 0.0f;                   // suspension load on the ground, N
  /// Slip along forwardDir: (ground speed − wheel surface speed) / max(|ground speed|, 1 m/s).
  /// Positive while braking (wheel slower than the ground), negative under wheel spin.
  float forwardSlip = 0.0f;
  /// Sideways sliding: sideways speed / max(|forward speed|, 1 m/s); positive to the right.
  float sidewaysSlip = 0.0f;
  Collider* collider = nullptr;         // the ground collider (valid during the current frame)
};

}  // namespace engine
