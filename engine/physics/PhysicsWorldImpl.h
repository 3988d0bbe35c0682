#pragma once
// Internal to the physics module: the Bullet objects behind PhysicsWorld and the conversions at
// the boundary. Vectors and quaternions pass through unchanged: rigid-body math does not depend
// on handedness, so our left-handed coordinates are Bullet's coordinates.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactPoint.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;

inline btVector3 ToBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3{v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion{q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

/// btCollisionObject user index: what the user pointer points at.
enum PhysicsObjectKind : int { kObjectBody = 1, kObjectCollider = 2, kObjectQuery = 3 };

/// The broadphase: Bullet's two trees, with a wider fat box for kinematic bodies. A proxy that
/// leaves its fat box (its box grown by a margin) is walked against both trees for new pairs;
/// Bullet's 5 cm margin sends a walking capsule through that walk every second step and a
/// driving car every step. A kinematic body pairs only with dynamic bodies and triggers, so the
/// walk meets the static city's thousands of boxes only to have the filter reject them: its fat
/// box is grown by kKinematicMargin instead, and the walks come an order of magnitude less often.
/// Dynamic bodies keep Bullet's margin (their pairs, and so their simulation, stay as they were).
class PhysicsBroadphase : public btDbvtBroadphase {
 public:
  static constexpr float kKinematicMargin = 0.5f;  // m
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
};

/// Rejects broadphase pairs the layer matrix, the body rules or ignore lists forbid.
struct PhysicsPairFilter : btOverlapFilterCallback {
  const PhysicsWorld* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// The collider pairs whose contacts are ignored (Physics::IgnoreCollision). Looked up by the pair
/// filter for every candidate pair, so a hashed set of the two instance ids. Pairs go when a
/// collider of theirs is destroyed: promptly for colliders that leave the world (Forget after
/// RemoveCollider), and for the rest (destroyed while disabled) by a sweep once the set has
/// doubled since the last one. The set stays within twice the pairs of live colliders.
class IgnoredColliderPairs {
 public:
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  bool Contains(uint32_t a, uint32_t b) const { return keys_.count(Key(a, b)) != 0; }
  /// True when the pair was not there before.
  bool Add(const Collider& a, const Collider& b);
  /// True when the pair was there.
  bool Remove(uint32_t a, uint32_t b);
  /// A collider left the world (disabled or destroyed): looked at again by DropDead.
  void Leaving(const Collider& c);
  /// Drops the pairs of colliders that left and are destroyed by now.
  void DropDead();

 private:
  struct Member {
    std::shared_ptr<Lifetime> life;
    std::vector<uint32_t> partners;
  };
  static uint64_t Key(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
  }
  void Unlink(uint32_t id, uint32_t partner);
  void Forget(uint32_t id);
  void Sweep();

  std::unordered_set<uint64_t> keys_;
  std::unordered_map<uint32_t, Member> members_;
  std::vector<uint32_t> leaving_;
  size_t sweepAt_ = kMinSweep;
  static constexpr size_t kMinSweep = 256;
};

/// One touching pair of colliders at the end of a step, kept for the next step's compare. The
/// pointers are plain: a collider that leaves the world takes its pairs along (RemoveCollider).
struct PhysicsPairState {
  uint64_t key = 0;        // (lower instance id << 32) | higher instance id
  Collider* a = nullptr;   // the lower instance id
  Collider* b = nullptr;
  bool trigger = false;
};

/// A touching pair of the step being delivered: its contact points are a range of the step's list.
struct PhysicsStepPair {
  PhysicsPairState pair;
  uint32_t first = 0, count = 0;             // range in PhysicsWorld::Impl::stepContacts
  Vector3 relativeVelocity = Vector3::zero;  // velocity of b relative to a at the first point
  Vector3 impulseOnA = Vector3::zero;
};

/// A contact point as the manifolds give it, before grouping by pair.
struct PhysicsStepPoint {
  uint64_t key;
  uint32_t seq;  // order of arrival: points of a pair keep the manifolds' order
  Collider* a;
  Collider* b;
  bool trigger;
  bool hasPoint;    // false for a trigger's overlap (no contact points)
  ContactPoint cp;  // seen from a
  float impulse;
};

enum class PhysicsEventKind : uint8_t { Enter, Stay, Exit };

/// An event to deliver, made only when a component on a side's entities may take it.
struct PhysicsPendingEvent {
  PhysicsEventKind kind;
  bool trigger;
  Ref<Collider> a, b;
  uint32_t first = 0, count = 0;  // contacts (Enter and Stay of collisions)
  Vector3 relativeVelocity = Vector3::zero;
  Vector3 impulseOnA = Vector3::zero;
};

/// The lists of one contact delivery.
struct PhysicsDeliveryScratch {
  std::vector<PhysicsStepPoint> points;
  std::vector<PhysicsStepPair> pairs;
  std::vector<ContactPoint> contacts;
  std::vector<PhysicsPendingEvent> events;
  Collision collision;  // filled per delivered side (its contact list keeps its capacity)
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  PhysicsBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PhysicsPairFilter filter;

  std::vector<Rigidbody*> bodies;       // registered bodies
  std::vector<Collider*> colliders;     // registered colliders (wheels included)
  std::vector<Collider*> syncColliders; // the colliders SyncTransforms walks (a copy)
  std::vector<Joint*> joints;                 // registered joints, in registration order
  // The joints the steps visit (the registered ones but the dormant), in registration order. A
  // living character's ragdoll joints wait, bodies switched off, for the death: thousands of
  // joints in a crowd that each step would otherwise visit to find nothing to do.
  std::vector<Joint*> activeJoints;
  std::vector<Joint*> stepJoints;             // the joints of the running step (a copy)
  uint64_t nextJointSerial = 1;
  std::vector<Rigidbody*> pendingBodies;      // registered, body not built yet
  std::vector<Collider*> pendingColliders;    // registered, not attached yet
  std::vector<Rigidbody*> dirtyBodies;        // compound or mass properties to rebuild
  std::vector<Collider*> dirtyObjects;        // own object (static / trigger) to rebuild
  bool depthOrderDirty = true;
  IgnoredColliderPairs ignoredPairs;
  std::vector<PhysicsPairState> pairs;  // touching at the last step, sorted by key
  PhysicsDeliveryScratch delivery;  // kept between steps, so that a step allocates nothing
  bool delivering = false;           // inside the callbacks of a step's contact delivery

  Impl();
  ~Impl();
};

/// Collider of a collision object, given the child index Bullet reports for compounds.
Collider* ColliderOf(const btCollisionObject* object, int childIndex);
/// Attached body of a collision object (null for static colliders).
Rigidbody* BodyOf(const btCollisionObject* object);
/// The collision object a collider lives in (its body's object or its own).
const btCollisionObject* ObjectOf(const Collider& c);
btRigidBody* BulletBody(const Rigidbody& rb);

}  // namespace engine
