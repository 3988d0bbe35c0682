/*
 * Keeps a Bullet cone-twist constraint matched to the joint's bodies and settings. PrepareStep
 * builds it when there is none or a body was replaced, and writes the limits and break threshold
 * on every call that has its bodies. AfterStep then turns the applied impulse back into a force.
 * Release takes the constraint out of the world before destroying it.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {
// Constraint frame in a body's frame: x along the twist axis, y along the swing axis.
btTransform FrameIn(const btRigidBody& body, const Vector3& pivotWorld, const Vector3& twist, const Vector3& swing) {
  // The transpose of a rotation is its inverse, so this takes world directions into the body's
  // frame.
  const btMatrix3x3 inv = body.getWorldTransform().getBasis().transpose();
  btVector3 x = inv * ToBt(twist);
  btVector3 y = inv * ToBt(swing);
  y -= x * x.dot(y);
  // With the part along the twist removed, almost nothing is left if the two axes were parallel;
  // any perpendicular then serves, as normalizing a zero vector would fail.
  if (y.length2() < 1e-8f) {
    btVector3 unused;
    btPlaneSpace1(x, y, unused);
  }
  y.normalize();
  const btVector3 z = x.cross(y);
  // The constructor takes its values row by row, so x, y and z become the columns.
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  return btTransform(basis, inv * (ToBt(pivotWorld) - body.getWorldTransform().getOrigin()));
}
}  // namespace

CharacterJoint::CharacterJoint() = default;

CharacterJoint::~CharacterJoint() {
  Release();
  Detach();
}

void CharacterJoint::Reflect(TypeBuilder<CharacterJoint>& t) {
  t.base<Joint>()
      .field("swingAxis", &CharacterJoint::swingAxis)
      .field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
      .field("highTwistLimit", &CharacterJoint::highTwistLimit)
      .field("swing1Limit", &CharacterJoint::swing1Limit)
      .field("swing2Limit", &CharacterJoint::swing2Limit);
}

void CharacterJoint::PrepareStep(float dt) {
  Rigidbody* own = ownBody();
  btRigidBody* a = own ? BulletBody(*own) : nullptr;
  Rigidbody* other = connectedBody.get();
  btRigidBody* b = other ? BulletBody(*other) : nullptr;
  // No connected body means a joint to the world, but a connected one without a Bullet body yet
  // means no constraint at all.
  if (!a || (other && !b)) {
    Release();
    return;
  }
  if (!constraint_ || builtA_ != a || builtB_ != b) {
    Release();
    AutoConfigure();
    const Vector3 twist = transform().TransformDirection(axis).normalized();
    const Vector3 swing = transform().TransformDirection(swingAxis).normalized();
    // Both frames use the same world directions, so the pose at build time counts as zero twist
    // and swing.
    const btTransform frameA = FrameIn(*a, worldAnchor(), twist, swing);
    if (b) {
      const btTransform frameB = FrameIn(*b, worldConnectedAnchor(), twist, swing);
      constraint_ = std::make_unique<btConeTwistConstraint>(*a, *b, frameA, frameB);
    } else {
      constraint_ = std::make_unique<btConeTwistConstraint>(*a, frameA);
    }
    constraint_->enableFeedback(true);
    // The second argument disables collisions between the linked bodies, hence the negation.
    PhysicsWorld::Get().impl().world->addConstraint(constraint_.get(), !enableCollision);
    builtA_ = a;
    builtB_ = b;
  }
  // Bullet takes a single twist span for both directions: limits of -20 and 70 allow 70 degrees
  // each way.
  const float twistSpan = Mathf::Max(Mathf::Abs(lowTwistLimit), Mathf::Abs(highTwistLimit));
  // Bullet's swing span 1 is about the frame's z axis, span 2 about its y (our swing axis).
  constraint_->setLimit(Mathf::Clamp(swing2Limit, 0.0f, 180.0f) * Mathf::Deg2Rad,
                        Mathf::Clamp(swing1Limit, 0.0f, 180.0f) * Mathf::Deg2Rad,
                        Mathf::Clamp(twistSpan, 0.0f, 180.0f) * Mathf::Deg2Rad);
  // The threshold is an impulse, so the force is multiplied by the step: 600 N at 0.02 s gives 12
  // N·s.
  constraint_->setBreakingImpulseThreshold(breakForce < Mathf::Infinity ? breakForce * dt : SIMD_INFINITY);
}

void CharacterJoint::AfterStep(float dt, float& force, float& torque) {
  force = 0;
  torque = 0;
  if (!constraint_) return;
  // Bullet disables a constraint that exceeded its threshold, and the infinite force reports that
  // break.
  if (!constraint_->isEnabled()) {
    force = Mathf::Infinity;
    return;
  }
  force = Mathf::Abs(constraint_->getAppliedImpulse()) / dt;
}

void CharacterJoint::Release() {
  if (!constraint_) return;
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->impl().world->removeConstraint(constraint_.get());
  constraint_.reset();
  builtA_ = builtB_ = nullptr;
}

}  // namespace engine
