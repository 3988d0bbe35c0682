#pragma once
// Tyre friction as a function of slip: rises from (0, 0) to the extremum, then moves linearly to
// the asymptote and stays there. The value is a friction coefficient: force = value × stiffness
// × wheel load. Below the extremum the tyre holds with the extremum value (static grip).

#include "engine/core/Reflect.h"

namespace engine {

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip at the peak (dimensionless slip ratio), > 0
  float extremumValue = 1.0f;   // coefficient at the peak, ≥ 0
  float asymptoteSlip = 0.8f;   // slip from which the value stays constant, ≥ extremumSlip
  float asymptoteValue = 0.5f;  // coefficient beyond asymptoteSlip, ≥ 0
  float stiffness = 1.0f;       // multiplier of both values, ≥ 0 (0 = no grip)

  static void Reflect(TypeBuilder<WheelFrictionCurve>& t) {
    t.field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .field("extremumValue", &WheelFrictionCurve::extremumValue)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .field("stiffness", &WheelFrictionCurve::stiffness);
  }

  /// The curve's value at |slip| (without stiffness).
  float Evaluate(float slip) const;
  /// The grip limit used by the tyre solver at |slip| (with stiffness): the extremum value up to
  /// the extremum slip, then the curve.
  float GripAt(float slip) const;
};

}  // namespace engine
