/*
 * Gives gameplay access to one Bullet body, with fallbacks while none exists. Most calls go
 * through Ensure, which has the world build a registered body on first need; without one,
 * velocities live in shadow fields and poses come from the transform. The field isKinematic is the
 * kind asked for, appliedKinematic_ the kind the Bullet body has now, and a velocity set while the
 * two differ waits as pending. MovePosition and MoveRotation also only record targets, which
 * position() and rotation() then report. Bullet keeps a body's origin at its centre of mass, so
 * poses are converted with comLocal_.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (world_) world_->RemoveRigidbody(*this);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("interpolation", &Rigidbody::interpolation)
      .field("collisionDetectionMode", &Rigidbody::collisionDetectionMode)
      .field("constraints", &Rigidbody::constraints)
      .method("WakeUp", &Rigidbody::WakeUp)
      .method("Sleep", &Rigidbody::Sleep);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddRigidbody(*this); }

// Goes through world_ rather than PhysicsWorld::Get(), so disabling never creates a world.
void Rigidbody::OnDisable() {
  if (world_) world_->RemoveRigidbody(*this);
}

// Const, yet it can build the Bullet body: registration only queues it, and the flush works the
// queue off. body_ may be used only after this returned true or inWorld_ was seen true.
bool Rigidbody::Ensure() const {
  if (world_ && !inWorld_) world_->FlushPending();
  return inWorld_;
}

const std::vector<Collider*>& Rigidbody::shapeColliders() const {
  if (world_) world_->FlushPending();
  return shapeColliders_;
}

// ---- state ----

Vector3 Rigidbody::velocity() const {
  // A caller reads back what it has just set, although the body still carries its kinematic
  // velocity.
  if (hasPendingVelocity_ && !isKinematic) return pendingVelocity_;
  if (Ensure()) return FromBt(body_->getLinearVelocity());
  return shadowVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (isKinematic) return;
  if (Ensure() && !appliedKinematic_) {
    // The linear factor is 0 on a frozen axis, so that part of the velocity is dropped.
    body_->setLinearVelocity(ToBt(v) * body_->getLinearFactor());
    body_->activate(true);
  } else if (inWorld_) {
    // Dynamic from the next step on (the switch is applied with the other settings then).
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
  } else {
    shadowVelocity_ = v;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (hasPendingAngularVelocity_ && !isKinematic) return pendingAngularVelocity_;
  if (Ensure()) return FromBt(body_->getAngularVelocity());
  return shadowAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (isKinematic) return;
  if (inWorld_ && appliedKinematic_) {
    pendingAngularVelocity_ = w;
    hasPendingAngularVelocity_ = true;
    return;
  }
  if (Ensure() && !appliedKinematic_) {
    // Frozen axes keep no spin: project through the (masked) inverse inertia.
    const btMatrix3x3 basis = body_->getWorldTransform().getBasis();
    // The transpose of a rotation is its inverse, so this is the spin about the body's own axes,
    // which the freeze flags refer to. With X frozen, a local spin of (1, 2, 3) becomes (0, 2, 3)
    // before it is turned back to world axes.
    btVector3 local = basis.transpose() * ToBt(w);
    if (HasFlag(appliedConstraints_, RigidbodyConstraints::FreezeRotationX)) local.setX(0);
    if (HasFlag(appliedConstraints_, RigidbodyConstraints::FreezeRotationY)) local.setY(0);
    if (HasFlag(appliedConstraints_, RigidbodyConstraints::FreezeRotationZ)) local.setZ(0);
    body_->setAngularVelocity(basis * local);
    body_->activate(true);
  } else {
    shadowAngularVelocity_ = w;
  }
}

Vector3 Rigidbody::position() const {
  if (hasMovePosition_) return movePosition_;
  if (Ensure()) {
    const btTransform& t = body_->getWorldTransform();
    // Steps back from the centre of mass to the entity's origin: unrotated, with comLocal_ (0,
    // 0.5, 0) and the Bullet origin at (0, 2, 0), the result is (0, 1.5, 0).
    return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * comLocal_;
  }
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  if (hasMoveRotation_) return moveRotation_;
  if (Ensure()) return FromBt(body_->getWorldTransform().getRotation()).normalized();
  return transform().rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
  // Cleared first, or position() would go on returning the old move target after the teleport.
  hasMovePosition_ = false;
  if (Ensure()) world_->TeleportBody(*this, p, rotation(), true);
  else transform().SetPosition(p);
}

void Rigidbody::SetRotation(const Quaternion& q) {
  hasMoveRotation_ = false;
  if (Ensure()) world_->TeleportBody(*this, position(), q.normalized(), true);
  else transform().SetRotation(q);
}

void Rigidbody::MovePosition(const Vector3& p) {
  movePosition_ = p;
  hasMovePosition_ = true;
  // The forced form is needed because Bullet's plain activate() ignores kinematic bodies.
  if (inWorld_) body_->activate(true);
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  moveRotation_ = q.normalized();
  hasMoveRotation_ = true;
  if (inWorld_) body_->activate(true);
}

Vector3 Rigidbody::centerOfMass() const {
  if (world_) world_->FlushPending();
  return comLocal_;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  comCustom_ = true;
  if (world_) {
    world_->FlushPending();
    if (local != comLocal_) world_->ApplyCenterOfMass(*this, local);
  } else {
    comLocal_ = local;
  }
}

void Rigidbody::ResetCenterOfMass() {
  comCustom_ = false;
  if (world_) {
    world_->FlushPending();
    world_->ApplyCenterOfMass(*this, comAuto_);
  } else {
    comLocal_ = comAuto_;
  }
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (Ensure()) return FromBt(body_->getWorldTransform().getOrigin());
  return transform().position() + transform().rotation() * comLocal_;
}

Vector3 Rigidbody::inertiaTensor() const {
  if (world_) world_->FlushPending();
  // inertia_ is held per unit of mass, so a changed mass shows here at once.
  return inertia_ * mass;
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  if (!Ensure()) return shadowVelocity_;
  // Bullet wants the offset from the centre of mass in world axes and returns v + w x r: a spin of
  // (0, 2, 0) at offset (1, 0, 0) adds (0, 0, -2).
  return FromBt(body_->getVelocityInLocalPoint(ToBt(worldPoint) - body_->getWorldTransform().getOrigin()));
}

// ---- forces ----

namespace {
// World inertia tensor of a body (not masked by frozen axes).
btMatrix3x3 WorldInertia(const btRigidBody& body, const Vector3& principal) {
  const btMatrix3x3& basis = body.getWorldTransform().getBasis();
  // R * diag(principal) * R^T: scaled() multiplies the columns of the basis.
  return basis.scaled(ToBt(principal)) * basis.transpose();
}
}  // namespace

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!Ensure() || appliedKinematic_ || isKinematic) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(f); break;
    // Multiplied by mass so that the division by mass in the step cancels out: 2 m/s² on 50 kg is
    // applied as 100 N. Force and Acceleration add up until the step; the other two modes change
    // the velocity at once.
    case ForceMode::Acceleration: body_->applyCentralForce(f * mass); break;
    case ForceMode::Impulse: body_->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
      body_->setLinearVelocity(body_->getLinearVelocity() + f * body_->getLinearFactor());
      break;
  }
  body_->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!Ensure() || appliedKinematic_ || isKinematic) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: body_->applyTorque(t); break;
    case ForceMode::Acceleration: body_->applyTorque(WorldInertia(*body_, inertia_ * mass) * t); break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange:
      // Bullet multiplies the impulse by the inverse inertia, which leaves the requested change of
      // spin on axes that are not frozen.
      body_->applyTorqueImpulse(WorldInertia(*body_, inertia_ * mass) * t);
      break;
  }
  body_->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  if (!Ensure() || appliedKinematic_ || isKinematic) return;
  const btVector3 rel = ToBt(position) - body_->getWorldTransform().getOrigin();
  const btVector3 f = ToBt(force);
  // An impulse acts at once through the inverse mass Bullet holds now, so the mass is taken from
  // there; an inverse mass of 0 gives 0 instead of a division by zero.
  const btScalar bodyMass = body_->getInvMass() > 0 ? 1.0f / body_->getInvMass() : 0.0f;
  switch (mode) {
    case ForceMode::Force: body_->applyForce(f, rel); break;
    case ForceMode::Acceleration: body_->applyForce(f * mass, rel); break;
    case ForceMode::Impulse: body_->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: body_->applyImpulse(f * bodyMass, rel); break;
  }
  body_->activate(true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!Ensure() || appliedKinematic_ || isKinematic) return;
  const Vector3 point = ClosestPointOnBounds(position);
  const float distance = Vector3::Distance(point, position);
  if (radius > 0 && distance > radius) return;
  // Linear falloff: radius 10 and distance 4 leave 0.6 of the force, and the rim gets none. A
  // radius of 0 or less means full force at any distance.
  const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  // Lowering the source tilts the push upwards; distance and falloff still use the real position.
  const Vector3 source = position - Vector3::up * upwardsModifier;
  Vector3 dir = (point - source).normalized();
  // No direction exists when the source coincides with the closest point, as for a blast inside a
  // collider without upwards modifier; the push then goes towards the centre of mass, or straight
  // up if that coincides too.
  if (dir == Vector3::zero) dir = (worldCenterOfMass() - source).normalized();
  if (dir == Vector3::zero) dir = Vector3::up;
  AddForceAtPosition(dir * (force * falloff), point, mode);
}

Vector3 Rigidbody::ClosestPointOnBounds(const Vector3& p) const {
  if (world_) world_->FlushPending();
  // Stays the answer for a body without colliders.
  Vector3 best = worldCenterOfMass();
  float bestDist = Mathf::Infinity;
  for (Collider* c : shapeColliders_) {
    const Vector3 q = c->ClosestPoint(p);
    const float d = (q - p).sqrMagnitude();
    if (d < bestDist) {
      bestDist = d;
      best = q;
    }
  }
  return best;
}

// ---- sleeping ----

bool Rigidbody::IsSleeping() const { return Ensure() && body_->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Sleep() {
  if (!Ensure() || appliedKinematic_) return;
  // Velocities are cleared so that a later wake does not resume the old motion.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (Ensure()) body_->activate(true);
}

}  // namespace engine
