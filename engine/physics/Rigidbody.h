#pragma once
// A simulated body. Its shape is the compound of the enabled, non-trigger colliders on its own
// entity and on child entities that have no Rigidbody of their own. Settings are plain fields
// (read by the physics world before every step); velocities, pose and forces go to the
// simulation at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

class btRigidBody;
class btCompoundShape;
class btCollisionObject;

namespace engine {

class Collider;
class WheelCollider;
class PhysicsWorld;

/// How AddForce and friends interpret their vector.
enum class ForceMode {
  Force = 0,           // newtons, applied over the next step (mass matters)
  Acceleration = 1,    // m/s², applied over the next step (mass ignored)
  Impulse = 2,         // newton-seconds, applied at once (mass matters)
  VelocityChange = 3,  // m/s, applied at once (mass ignored)
};

/// Per-axis freezes (bit set). Position freezes act along world axes; rotation freezes act about
/// the body's own axes (a bike frozen about z cannot roll whichever way it faces).
enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

/// Smoothing of the drawn pose between physics steps (see docs/engine.md).
enum class RigidbodyInterpolation {
  None = 0,         // the transform shows the last step's pose
  Interpolate = 1,  // blends the last two steps' poses (lags by up to one step)
  Extrapolate = 2,  // predicts from the last step's velocity
};

enum class CollisionDetectionMode {
  Discrete = 0,
  Continuous = 1,             // swept test against fast motion (projectiles)
  ContinuousDynamic = 2,      // same as Continuous here
  ContinuousSpeculative = 3,  // same as Continuous here
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // ---- settings (applied before the next step) ----
  float mass = 1.0f;                    // kg, > 0
  float drag = 0.0f;                    // 1/s, ≥ 0: v *= 1 / (1 + drag·dt) every step
  float angularDrag = 0.05f;            // 1/s, ≥ 0: ω *= 1 / (1 + angularDrag·dt) every step
  bool useGravity = true;               // world gravity acts on the body
  bool isKinematic = false;             // moved only by transform writes and MovePosition/MoveRotation
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  static void Reflect(TypeBuilder<Rigidbody>& t);

  // ---- state ----
  /// Linear velocity of the centre of mass, m/s (world).
  Vector3 velocity() const;
  /// Sets the velocity and wakes the body. Ignored on kinematic bodies; on a body whose
  /// isKinematic was just cleared it is the velocity the body goes on with when it turns dynamic
  /// at the next step (read back at once).
  void SetVelocity(const Vector3& v);
  /// Angular velocity, radians per second about world axes.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);
  /// Pose of the entity origin as the simulation holds it (pending moves included).
  Vector3 position() const;
  Quaternion rotation() const;
  /// Teleports the body (and its transform) at once; velocity is kept.
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& q);
  /// Moves the body to p during the next step. Kinematic bodies sweep there (pushing dynamic
  /// bodies); dynamic bodies are placed there. Several calls before a step compose: each starts
  /// from position(), which already includes the earlier moves.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  /// Centre of mass relative to the entity origin, in the entity's rotated frame (metres).
  /// By default the volume-weighted centre of the colliders.
  Vector3 centerOfMass() const;
  /// Overrides the centre of mass (cheap when unchanged, so it may be set every step).
  void SetCenterOfMass(const Vector3& local);
  /// Goes back to the centre computed from the colliders.
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  /// Principal moments of inertia (kg·m²) about the centre of the colliders, in the entity frame.
  Vector3 inertiaTensor() const;
  /// Velocity of a world point moving with the body, m/s.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;
  /// m/s, velocity of the centre of mass at the start of the last physics step (zero before one).
  Vector3 preStepVelocity() const { return preStepVelocity_; }

  // ---- forces (every call wakes the body; kinematic bodies ignore them) ----
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// Force given in the body's own axes.
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// Torque about world axes (N·m, or the angular equivalent of each mode).
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  /// Force applied at a world point: also turns the body.
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
  /// Push away from `position`: strength `force` falling off linearly to 0 at `radius`
  /// (radius ≤ 0: no fall-off, no range limit), applied at the body's collider point nearest to
  /// the explosion, directed from the explosion centre lowered by `upwardsModifier` metres (so
  /// bodies are thrown upwards and tumble). Bodies beyond `radius` get nothing.
  void AddExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);
  /// Nearest point to p on the body's colliders (p itself when inside).
  Vector3 ClosestPointOnBounds(const Vector3& p) const;

  // ---- sleeping ----
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  /// True while the body takes part in the simulation (enabled on an active entity).
  bool registered() const { return world_ != nullptr; }
  /// The colliders that make up the body's shape (non-trigger, enabled), in compound order.
  const std::vector<Collider*>& shapeColliders() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  /// Builds the body now if it was registered since the last step; true when simulated.
  bool Ensure() const;
  friend class WheelCollider;
  friend class WheelSolver;
  friend struct PhysicsPairFilter;
  friend class PhysicsBroadphase;
  friend const btCollisionObject* ObjectOf(const Collider& c);
  friend btRigidBody* BulletBody(const Rigidbody& rb);

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> shapeColliders_;  // index = child index in compound_
  std::vector<Collider*> triggers_;        // trigger colliders that follow the body
  std::vector<WheelCollider*> wheels_;
  bool inWorld_ = false;                   // body added to the simulation
  bool shapeDirty_ = true;                 // compound / mass properties need a rebuild
  bool comCustom_ = false;
  uint32_t childLayers_ = 0;               // layers of the shape colliders (broadphase filter)
  Vector3 comLocal_ = Vector3::zero;       // centre of mass in the entity frame (rotation only)
  Vector3 comAuto_ = Vector3::zero;        // centre of the colliders
  Vector3 inertia_ = Vector3::one;         // principal moments about comAuto_
  // Settings as last applied to the simulation.
  float appliedMass_ = -1.0f;
  bool appliedKinematic_ = false;
  bool appliedGravity_ = true;
  RigidbodyConstraints appliedConstraints_ = RigidbodyConstraints::None;
  CollisionDetectionMode appliedCcd_ = CollisionDetectionMode::Discrete;
  bool settingsApplied_ = false;
  float appliedDrag_ = 0.0f, appliedAngularDrag_ = 0.0f, appliedDragStep_ = 0.0f;  // damping as set
  // Velocities set on a body switched back to dynamic before the switch reached the simulation
  // (isKinematic cleared, then SetVelocity in the same frame): given to it at the switch.
  bool hasPendingVelocity_ = false;
  bool hasPendingAngularVelocity_ = false;
  Vector3 pendingVelocity_ = Vector3::zero;
  Vector3 pendingAngularVelocity_ = Vector3::zero;
  // Transform sync.
  uint64_t seenStamp_ = 0;
  bool underDynamic_ = false;  // an ancestor is simulated: compare poses every step
  int depth_ = 0;              // hierarchy depth, parents are written back first
  Vector3 syncedPosition_ = Vector3::zero;
  Quaternion syncedRotation_ = Quaternion::identity;
  // Pending moves (MovePosition / MoveRotation) for the next step.
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vector3 movePosition_ = Vector3::zero;
  Quaternion moveRotation_ = Quaternion::identity;
  // Interpolation: entity poses at the last two steps.
  Vector3 prevPosition_ = Vector3::zero, curPosition_ = Vector3::zero;
  Quaternion prevRotation_ = Quaternion::identity, curRotation_ = Quaternion::identity;
  bool drawnInterpolated_ = false;
  // State kept while the body is out of the simulation (inactive entity).
  Vector3 shadowVelocity_ = Vector3::zero;
  Vector3 shadowAngularVelocity_ = Vector3::zero;
  // Velocity of the centre of mass at the start of the step (relative velocity of impacts).
  Vector3 preStepVelocity_ = Vector3::zero;
  Vector3 preStepAngularVelocity_ = Vector3::zero;
};

}  // namespace engine
