#pragma once
// The physics engine system: owns the Bullet world and runs one simulation step per fixed step.
//
// PhysicsStep(dt):
//   1. sync: collider/body changes, transform writes (teleports), settings, pending moves
//   2. wheel colliders and spring joints add their forces
//   3. one Bullet step of dt
//   4. poses written back to the transforms (parents before children)
//   5. contact and trigger pairs gathered from the contact manifolds, compared with the last
//      step, and delivered (enter / stay / exit) — see docs/engine.md for the rules.
//
// Components register themselves (OnEnable / OnDisable); gameplay uses Physics (queries and
// settings), Rigidbody and the colliders, not this class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/core/World.h"

class btRigidBody;

namespace engine {

class Rigidbody;
class Collider;
class WheelCollider;
class Joint;

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  /// The physics world of the current World, created on first use.
  static PhysicsWorld& Get();
  /// The physics world of the current World if one exists (no creation).
  static PhysicsWorld* Find();

  int priority() const override { return 0; }
  void BeginFrame() override;
  void PhysicsStep(float dt) override;
  void Animate(float dt) override;
  void DumpEntity(const Entity& entity, Json& out) override;

  // ---- settings ----
  Vector3 gravity() const { return gravity_; }
  void SetGravity(const Vector3& g);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool value) { queriesHitTriggers_ = value; }
  bool LayersCollide(int a, int b) const;
  void IgnoreLayerCollision(int a, int b, bool ignore);
  void IgnoreCollision(Collider& a, Collider& b, bool ignore);
  bool CollisionIgnored(const Collider& a, const Collider& b) const;
  /// Collider pairs on the ignore list now (the pairs of destroyed colliders go: see
  /// IgnoredColliderPairs in PhysicsWorldImpl.h).
  size_t ignoredPairCount() const;
  /// Reads gravity, queriesHitTriggers and the collision matrix from the project settings'
  /// physics section (done at creation). Bad entries are logged and skipped.
  void LoadProjectSettings();

  /// Applies pending transform writes and collider/body changes now.
  void SyncTransforms();
  /// Applies pending registrations and shape rebuilds (cheap; run before every query).
  void FlushPending();

  /// Broadphase pairs of the body now (each a narrow-phase test per step; for tests and
  /// diagnostics): a kinematic body has them only with dynamic bodies.
  size_t PairsOf(const Rigidbody& rb) const;

  /// Number of simulation steps run so far.
  uint64_t stepCount() const { return steps_; }

  // ---- used by the module's components ----
  void AddRigidbody(Rigidbody& rb);
  void RemoveRigidbody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  /// Marks a body's shape / mass properties for rebuild.
  void MarkBodyDirty(Rigidbody& rb);
  /// Places the body at the entity pose (teleport), keeping velocity.
  void TeleportBody(Rigidbody& rb, const Vector3& position, const Quaternion& rotation, bool writeTransform);
  void ApplyCenterOfMass(Rigidbody& rb, const Vector3& local);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  void DetachCollider(Collider& c);
  void AttachCollider(Collider& c);
  bool EnsureShape(Collider& c);
  void BuildOwnObject(Collider& c);
  void BuildBody(Rigidbody& rb);
  void RebuildBody(Rigidbody& rb);
  void ApplySettings(Rigidbody& rb, float dt);
  /// The body's broadphase pairs admitted again under its present kind (kinematic or not).
  void RefilterPairs(btRigidBody& body);
  void FollowBody(Rigidbody& rb);
  void ApplyMoves(float dt);
  void DeliverContacts();
  void WakeJoints(Rigidbody& rb);
  static Vector3 PreStepPointVelocity(const Rigidbody* rb, const Vector3& point);

  std::unique_ptr<Impl> impl_;
  Vector3 gravity_{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers_ = true;
  std::array<uint32_t, 32> layerMatrix_{};  // bit b of row a: layers a and b collide
  uint64_t steps_ = 0;
  double frameEndTime_ = 0;
};

}  // namespace engine
