#pragma once
// Ball-and-socket joint with a twist about `axis` and a cone of swing (ragdoll shoulders, hips,
// spine, neck). The twist range is symmetric: the larger of |lowTwistLimit| and |highTwistLimit|.

#include <memory>

#include "engine/physics/Joint.h"

class btConeTwistConstraint;

namespace engine {

class CharacterJoint : public Joint {
 public:
  CharacterJoint();
  ~CharacterJoint() override;

  Vector3 swingAxis = Vector3::up;  // second axis, this entity's local space
  float lowTwistLimit = -20.0f;     // degrees about axis, −180..0
  float highTwistLimit = 70.0f;     // degrees about axis, 0..180
  float swing1Limit = 40.0f;        // degrees about swingAxis, 0..180
  float swing2Limit = 40.0f;        // degrees about the third axis, 0..180

  static void Reflect(TypeBuilder<CharacterJoint>& t);

 protected:
  void PrepareStep(float dt) override;
  void AfterStep(float dt, float& force, float& torque) override;
  void Release() override;

 private:
  std::unique_ptr<btConeTwistConstraint> constraint_;
  const void* builtA_ = nullptr;
  const void* builtB_ = nullptr;
};

}  // namespace engine
