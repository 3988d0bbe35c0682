#pragma once
// Base of every collider. A collider belongs to the nearest Rigidbody on its own entity or an
// ancestor (its attached body) and is then part of that body's compound shape; without one it
// is static. Size fields may be changed at any time: the shape is rebuilt before the next step
// (or at once by Physics::SyncTransforms). The entity's layer and tag are the collider's.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class Rigidbody;
class PhysicsWorld;

class Collider : public Component {
 public:
  ~Collider() override;

  // ---- settings ----
  bool isTrigger = false;   // reports overlaps (OnTrigger*) instead of colliding
  float friction = 0.6f;    // Coulomb coefficient, ≥ 0 (combined with the other side by average)
  float bounciness = 0.0f;  // restitution 0..1 (combined by maximum)
  /// Centre of the shape in the entity's local space (box, sphere, capsule and wheel colliders
  /// reflect it; mesh colliders keep 0).
  Vector3 center = Vector3::zero;  // metres, entity-local (scaled with the entity)

  static void Reflect(TypeBuilder<Collider>& t);

  /// The body this collider is part of, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// World-space axis-aligned box around the collider.
  virtual Bounds bounds() const;
  /// Nearest point on (or in) the collider to `position`; `position` itself when inside.
  virtual Vector3 ClosestPoint(const Vector3& position) const;
  /// True when the collider takes part in the simulation (enabled on an active entity).
  bool registered() const { return world_ != nullptr; }

  /// World pose of the collider's own frame (entity pose with the centre offset applied).
  Vector3 worldCenter() const;
  Quaternion worldRotation() const;

 protected:
  Collider();
  void OnEnable() override;
  void OnDisable() override;

  /// Shape at the origin of the collider frame, with `scale` (the entity's lossy scale) baked in.
  /// Null for colliders that have no shape in the simulation (wheels).
  virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const = 0;
  /// The numbers the shape is built from; a change triggers a rebuild.
  using ShapeSignature = std::array<float, 8>;
  virtual ShapeSignature Signature() const = 0;
  /// Volume in m³ (mass share inside a compound body).
  virtual float Volume(const Vector3& scale) const;

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class PhysicsQueries;
  friend class WheelSolver;
  friend struct PhysicsPairFilter;
  friend class IgnoredColliderPairs;
  friend Collider* ColliderOf(const btCollisionObject* object, int childIndex);
  friend const btCollisionObject* ObjectOf(const Collider& c);
  friend Rigidbody* BodyOf(const btCollisionObject* object);

  // What the walk at each step's start reads of a collider that did not move (the static city's
  // thousands, every step) comes first, next to the settings above: a few cache lines a
  // collider instead of all of it.
  PhysicsWorld* world_ = nullptr;
  Rigidbody* owner_ = nullptr;                 // attached body, null when static
  std::unique_ptr<btCollisionObject> object_;  // own object when static or a trigger (goes before shape_)
  uint64_t seenStamp_ = 0;
  // The root of the collider's hierarchy at the last sync and its subtree stamp then: while it
  // holds, no transform of the tree was written, and the collider's pose needs no look.
  const Transform* syncRoot_ = nullptr;
  const Lifetime* syncRootAlive_ = nullptr;  // syncRootLife_'s object (held by it)
  uint64_t syncRootStamp_ = 0;
  ShapeSignature builtSignature_{};
  float builtFriction_ = 0.6f;    // the values its own object was given
  float builtBounciness_ = 0.0f;
  int builtLayer_ = 0;
  bool builtTrigger_ = false;
  bool shapeDirty_ = true;
  bool underDynamic_ = false;
  // Once in a pair of Physics::IgnoreCollision (and never reset): a pair with a collider that
  // never was is not looked up, as the compound tests ask for every pair of child shapes.
  mutable bool everIgnored_ = false;
  // Read when the collider moved or is rebuilt.
  int childIndex_ = -1;                        // index in the owner's compound, -1 if none
  Vector3 builtScale_ = Vector3::one;
  std::unique_ptr<btCollisionShape> shape_;    // built shape (owned)
  std::shared_ptr<Lifetime> syncRootLife_;
  Vector3 syncedPosition_ = Vector3::zero;
  Quaternion syncedRotation_ = Quaternion::identity;
};

}  // namespace engine
