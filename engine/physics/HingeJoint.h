#pragma once
// Hinge about `axis` through `anchor` (knees, elbows, doors), with optional angle limits.

#include <memory>

#include "engine/physics/Joint.h"

class btHingeConstraint;

namespace engine {

struct JointLimits {
  float min = 0.0f;         // degrees, −180..180
  float max = 0.0f;         // degrees, min..180
  float bounciness = 0.0f;  // 0..1

  static void Reflect(TypeBuilder<JointLimits>& t) {
    t.field("min", &JointLimits::min).field("max", &JointLimits::max).field("bounciness", &JointLimits::bounciness);
  }
};

class HingeJoint : public Joint {
 public:
  HingeJoint();
  ~HingeJoint() override;

  bool useLimits = false;  // keep the angle within limits
  JointLimits limits;      // degrees

  static void Reflect(TypeBuilder<HingeJoint>& t);

  /// Current hinge angle in degrees (0 at creation).
  float angle() const;

 protected:
  void PrepareStep(float dt) override;
  void AfterStep(float dt, float& force, float& torque) override;
  void Release() override;

 private:
  std::unique_ptr<btHingeConstraint> constraint_;
  const void* builtA_ = nullptr;
  const void* builtB_ = nullptr;
};

}  // namespace engine
