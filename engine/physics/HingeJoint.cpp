/*
 * Keeps a Bullet hinge constraint in step with the joint's settings. PrepareStep builds the
 * constraint when both ends are ready or a body has been replaced, then rewrites the limits and
 * the break threshold before the step. AfterStep turns the solver's impulse into a force, and
 * Release takes the constraint out of the world before freeing it.
 */
#include "engine/physics/HingeJoint.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

HingeJoint::HingeJoint() = default;

HingeJoint::~HingeJoint() {
  // Both calls belong here: once the base destructor runs, the virtual Release no longer reaches
  // this class.
  Release();
  Detach();
}

void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
  t.base<Joint>().field("useLimits", &HingeJoint::useLimits).field("limits", &HingeJoint::limits);
}

float HingeJoint::angle() const { return constraint_ ? constraint_->getHingeAngle() * Mathf::Rad2Deg : 0.0f; }

void HingeJoint::PrepareStep(float dt) {
  Rigidbody* own = ownBody();
  btRigidBody* a = own ? BulletBody(*own) : nullptr;
  Rigidbody* other = connectedBody.get();
  btRigidBody* b = other ? BulletBody(*other) : nullptr;
  // A connected body without a Bullet body drops the constraint instead of pinning the hinge to
  // the world.
  if (!a || (other && !b)) {
    Release();
    return;
  }
  if (!constraint_ || builtA_ != a || builtB_ != b) {
    Release();
    AutoConfigure();
    const Vector3 axisWorld = transform().TransformDirection(axis).normalized();
    // The transpose of a rotation is its inverse, so this turns world vectors into the body frame
    // Bullet expects for pivots and axes.
    const btMatrix3x3 basisA = a->getWorldTransform().getBasis().transpose();
    const btVector3 pivotA = basisA * (ToBt(worldAnchor()) - a->getWorldTransform().getOrigin());
    const btVector3 axisA = basisA * ToBt(axisWorld);
    if (b) {
      const btMatrix3x3 basisB = b->getWorldTransform().getBasis().transpose();
      const btVector3 pivotB = basisB * (ToBt(worldConnectedAnchor()) - b->getWorldTransform().getOrigin());
      const btVector3 axisB = basisB * ToBt(axisWorld);
      constraint_ = std::make_unique<btHingeConstraint>(*a, *b, pivotA, pivotB, axisA, axisB);
    } else {
      constraint_ = std::make_unique<btHingeConstraint>(*a, pivotA, axisA);
    }
    constraint_->enableFeedback(true);
    PhysicsWorld::Get().impl().world->addConstraint(constraint_.get(), !enableCollision);
    builtA_ = a;
    builtB_ = b;
  }
  if (useLimits) constraint_->setLimit(limits.min * Mathf::Deg2Rad, limits.max * Mathf::Deg2Rad, 0.9f, 0.3f,
                                       1.0f - Mathf::Clamp01(limits.bounciness) * 0.5f);
  else constraint_->setLimit(1.0f, -1.0f);  // lower above upper: free
  // Bullet compares impulses, not forces: 500 N at a dt of 0.02 s becomes a threshold of 10 N·s.
  constraint_->setBreakingImpulseThreshold(breakForce < Mathf::Infinity ? breakForce * dt : SIMD_INFINITY);
}

void HingeJoint::AfterStep(float dt, float& force, float& torque) {
  force = 0;
  torque = 0;
  if (!constraint_) return;
  // Bullet disables a constraint that passed its threshold, so infinity here reports the break.
  if (!constraint_->isEnabled()) {
    force = Mathf::Infinity;
    return;
  }
  force = Mathf::Abs(constraint_->getAppliedImpulse()) / dt;
}

void HingeJoint::Release() {
  if (!constraint_) return;
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->impl().world->removeConstraint(constraint_.get());
  constraint_.reset();
  builtA_ = builtB_ = nullptr;
}

}  // namespace engine
