#pragma once
// Elastic link (ropes): no force while the anchors are between minDistance and maxDistance
// apart; outside that range a spring pulls them back to the nearest end of the range, with a
// damper on their relative speed along the link.

#include "engine/physics/Joint.h"

namespace engine {

class SpringJoint : public Joint {
 public:
  float spring = 10.0f;      // N/m, ≥ 0
  float damper = 0.2f;       // N·s/m, ≥ 0
  float minDistance = 0.0f;  // metres, ≥ 0
  float maxDistance = 0.0f;  // metres, ≥ minDistance
  float tolerance = 0.025f;  // metres of slack ignored at the range ends

  static void Reflect(TypeBuilder<SpringJoint>& t);

  /// Current distance between the anchors (metres).
  float currentDistance() const;

 protected:
  void PrepareStep(float dt) override;
  void AfterStep(float dt, float& force, float& torque) override;

 private:
  float lastForce_ = 0.0f;
};

}  // namespace engine
