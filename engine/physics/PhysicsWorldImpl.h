#pragma once
// Internal to the physics module: the Bullet objects behind PhysicsWorld and the conversions at
// the boundary. Vectors and quaternions pass through unchanged: rigid-body math does not depend
// on handedness, so our left-handed coordinates are Bullet's coordinates.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "engine/physics/Collider.h"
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

/// Rejects broadphase pairs the layer matrix, the body rules or ignore lists forbid.
struct PhysicsPairFilter : btOverlapFilterCallback {
  const PhysicsWorld* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// One touching pair of colliders at the end of a step.
struct PhysicsPairState {
  Ref<Collider> a, b;  // a has the lower instance id
  bool trigger = false;
  std::vector<ContactPoint> contacts;  // seen from a (normals point from b to a)
  Vector3 relativeVelocity = Vector3::zero;  // velocity of b relative to a at the first point
  Vector3 impulseOnA = Vector3::zero;
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  PhysicsPairFilter filter;

  std::vector<Rigidbody*> bodies;       // registered bodies
  std::vector<Collider*> colliders;     // registered colliders (wheels included)
  std::vector<Joint*> joints;
  std::vector<Rigidbody*> pendingBodies;      // registered, body not built yet
  std::vector<Collider*> pendingColliders;    // registered, not attached yet
  std::vector<Rigidbody*> dirtyBodies;        // compound or mass properties to rebuild
  std::vector<Collider*> dirtyObjects;        // own object (static / trigger) to rebuild
  bool depthOrderDirty = true;
  std::set<std::pair<uint32_t, uint32_t>> ignoredPairs;  // collider instance ids, low first
  std::map<std::pair<uint32_t, uint32_t>, PhysicsPairState> pairs;  // touching at the last step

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
