#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SweptDynamicsWorld.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/WheelSolver.h"

namespace engine {

namespace {

// Bullet's narrow-phase hooks are global; one World (and so one PhysicsWorld) exists at a time.
PhysicsWorld* g_active = nullptr;

// Contact points closer than this count as touching (Bullet keeps points a little apart too).
constexpr float kTouchDistance = 0.01f;
// Bodies slower than these for two seconds fall asleep.
constexpr float kSleepLinear = 0.08f;   // m/s
constexpr float kSleepAngular = 0.1f;   // rad/s

Collider* ColliderOfShape(const btCollisionShape* shape) {
  return shape ? static_cast<Collider*>(shape->getUserPointer()) : nullptr;
}

Collider* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
  if (Collider* c = ColliderOfShape(w->getCollisionShape())) return c;
  const btCollisionObject* o = w->getCollisionObject();
  if (o->getUserIndex() == kObjectCollider) return static_cast<Collider*>(o->getUserPointer());
  return nullptr;
}

bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                  int, int) {
  const Collider* a = ColliderOfWrapper(w0);
  const Collider* b = ColliderOfWrapper(w1);
  const float fa = a ? a->friction : 0.6f, fb = b ? b->friction : 0.6f;
  const float ra = a ? a->bounciness : 0.0f, rb = b ? b->bounciness : 0.0f;
  cp.m_combinedFriction = 0.5f * (fa + fb);
  cp.m_combinedRestitution = std::max(ra, rb);
  return true;
}

bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  if (!g_active) return true;
  const Collider* a = ColliderOfShape(s0);
  const Collider* b = ColliderOfShape(s1);
  if (!a || !b) return true;
  if (!g_active->LayersCollide(a->entity().layer(), b->entity().layer())) return false;
  return !g_active->CollisionIgnored(*a, *b);
}

Vector3 EntityPositionOf(const btTransform& t, const Vector3& com) {
  return FromBt(t.getOrigin()) - FromBt(t.getRotation()) * com;
}

int DepthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

// Bullet damping factor d with (1 − d)^dt = 1 / (1 + drag·dt).
float BulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0.0f;
  const float perStep = 1.0f / (1.0f + drag * dt);
  return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

template <class T>
void Erase(std::vector<T*>& v, T* item) {
  v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

bool PoseDiffers(const Vector3& p, const Quaternion& q, const Vector3& p2, const Quaternion& q2) {
  return (p - p2).sqrMagnitude() > 1e-12f || Mathf::Abs(Quaternion::Dot(q, q2)) < 1.0f - 1e-9f;
}

}  // namespace

// ---- helpers shared with the module ----

Collider* ColliderOf(const btCollisionObject* object, int childIndex) {
  if (!object) return nullptr;
  if (object->getUserIndex() == kObjectCollider) return static_cast<Collider*>(object->getUserPointer());
  if (object->getUserIndex() != kObjectBody) return nullptr;
  const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
  const int n = compound->getNumChildShapes();
  if (childIndex >= 0 && childIndex < n) return ColliderOfShape(compound->getChildShape(childIndex));
  // A mesh child reports its triangle instead of its child index: take the first mesh child.
  for (int i = 0; i < n; ++i)
    if (compound->getChildShape(i)->isConcave()) return ColliderOfShape(compound->getChildShape(i));
  return n > 0 ? ColliderOfShape(compound->getChildShape(0)) : nullptr;
}

Rigidbody* BodyOf(const btCollisionObject* object) {
  if (!object) return nullptr;
  if (object->getUserIndex() == kObjectBody) return static_cast<Rigidbody*>(object->getUserPointer());
  if (object->getUserIndex() == kObjectCollider) return static_cast<Collider*>(object->getUserPointer())->owner_;
  return nullptr;
}

const btCollisionObject* ObjectOf(const Collider& c) {
  if (c.object_) return c.object_.get();
  if (c.owner_ && c.owner_->inWorld_) return c.owner_->body_.get();
  return nullptr;
}

btRigidBody* BulletBody(const Rigidbody& rb) { return rb.inWorld_ ? rb.body_.get() : nullptr; }

void PhysicsBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
  // A kinematic body's own object, and its trigger colliders' (they follow it).
  const Rigidbody* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  if (!body || !body->appliedKinematic_) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  // The library reads its margin from this global on every update (one thread steps the world).
  const btScalar margin = gDbvtMargin;
  gDbvtMargin = kKinematicMargin;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  gDbvtMargin = margin;
}

bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  if (!o0 || !o1) return false;
  if (o0->getUserIndex() == kObjectQuery || o1->getUserIndex() == kObjectQuery) return true;
  Rigidbody* b0 = BodyOf(o0);
  Rigidbody* b1 = BodyOf(o1);
  if (b0 && b0 == b1) return false;  // a body's own triggers
  if (!b0 && !b1) return false;      // two static colliders never interact
  const bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
  if (!trigger) {
    const bool dyn0 = b0 && !b0->appliedKinematic_;
    const bool dyn1 = b1 && !b1->appliedKinematic_;
    if (!dyn0 && !dyn1) return false;
  }
  // Layers: a body object stands for all its shape colliders' layers.
  auto layersOf = [](const btCollisionObject* o) -> uint32_t {
    if (o->getUserIndex() == kObjectBody) return static_cast<Rigidbody*>(o->getUserPointer())->childLayers_;
    return 1u << static_cast<const Collider*>(o->getUserPointer())->builtLayer_;
  };
  const uint32_t l0 = layersOf(o0), l1 = layersOf(o1);
  bool any = false;
  for (int a = 0; a < 32 && !any; ++a)
    if (l0 & (1u << a))
      for (int b = 0; b < 32 && !any; ++b)
        if ((l1 & (1u << b)) && world->LayersCollide(a, b)) any = true;
  if (!any) return false;
  if (o0->getUserIndex() == kObjectCollider && o1->getUserIndex() == kObjectCollider)
    return !world->CollisionIgnored(*static_cast<const Collider*>(o0->getUserPointer()),
                                    *static_cast<const Collider*>(o1->getUserPointer()));
  return true;
}

PhysicsWorld::Impl::Impl() {
  dispatcher = std::make_unique<btCollisionDispatcher>(&config);
  world = std::make_unique<SweptDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &config);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world->setForceUpdateAllAabbs(false);
  gContactAddedCallback = &ContactAdded;
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

PhysicsWorld::Impl::~Impl() {
  // Components normally left already (scenes are destroyed before systems); drop what remains.
  for (int i = world->getNumConstraints() - 1; i >= 0; --i) world->removeConstraint(world->getConstraint(i));
  for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i)
    world->removeCollisionObject(world->getCollisionObjectArray()[i]);
  gContactAddedCallback = nullptr;
  gCompoundChildShapePairCallback = nullptr;
  gCompoundCompoundChildShapePairCallback = nullptr;
}

// ---- the system ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  impl_->filter.world = this;
  layerMatrix_.fill(0xFFFFFFFFu);
  g_active = this;
  LoadProjectSettings();
  impl_->world->setGravity(ToBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
  // Unhook whatever components still point here (they are destroyed after us only when the
  // world is torn down without its scenes).
  for (Rigidbody* rb : impl_->bodies) {
    if (rb->inWorld_) impl_->world->removeRigidBody(rb->body_.get());
    rb->inWorld_ = false;
    rb->world_ = nullptr;
  }
  for (Collider* c : impl_->colliders) {
    if (c->object_) impl_->world->removeCollisionObject(c->object_.get());
    c->world_ = nullptr;
  }
  for (Joint* j : impl_->joints) {
    j->Release();
    j->world_ = nullptr;
  }
  impl_.reset();
  if (g_active == this) g_active = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() { return World::Current().GetOrAddSystem<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() {
  World* w = World::TryCurrent();
  return w ? w->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::LoadProjectSettings() {
  const Json& p = ProjectSettings::Get().physics;
  if (!p.is_object()) return;
  // The section comes from the project file; each bad field is one error naming file and field,
  // and keeps its default.
  const std::string file = ContentPath("project.json");
  auto bad = [&](const std::string& field, const std::string& why) {
    Log::Error(file + ": field 'physics." + field + "': " + why + " (ignored)");
  };
  for (const auto& [key, value] : p.items())
    if (key != "gravity" && key != "queriesHitTriggers" && key != "ignoreLayerCollisions")
      bad(key, "unknown field (known: gravity, queriesHitTriggers, ignoreLayerCollisions)");
  if (p.contains("gravity")) {
    // 1000 m/s² (about 100 g) is far beyond any game use; more makes a step launch bodies
    // through the world, and infinity or NaN poisons every body it touches.
    constexpr double kMaxGravity = 1000;  // m/s², per axis
    const Json& g = p["gravity"];
    bool ok = g.is_array() && g.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i)
      ok = g[i].is_number() && std::isfinite(g[i].get<double>()) && std::abs(g[i].get<double>()) <= kMaxGravity;
    if (ok) gravity_ = Vector3{g[0].get<float>(), g[1].get<float>(), g[2].get<float>()};
    else bad("gravity", "expected [x, y, z] in m/s², each a finite number within ±1000 (got " + g.dump() + ")");
  }
  if (p.contains("queriesHitTriggers")) {
    if (p["queriesHitTriggers"].is_boolean()) queriesHitTriggers_ = p["queriesHitTriggers"].get<bool>();
    else bad("queriesHitTriggers", "expected true or false");
  }
  if (p.contains("ignoreLayerCollisions")) {
    const Json& list = p["ignoreLayerCollisions"];
    // 32 layers make 528 distinct pairs; a longer list is not a matrix but a runaway file.
    constexpr size_t kMaxPairs = 528;
    if (!list.is_array()) {
      bad("ignoreLayerCollisions", "expected a list of layer pairs [[a, b], ...]");
      return;
    }
    if (list.size() > kMaxPairs) {
      bad("ignoreLayerCollisions", "more than " + std::to_string(kMaxPairs) + " pairs (32 layers have 528)");
      return;
    }
    // A layer entry: a layer name of the project, or an index 0..31; the reason when neither.
    auto layerOf = [](const Json& j, std::string& why) -> int {
      if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v >= 0 && v < 32) return static_cast<int>(v);
        why = "layer index " + j.dump() + " is outside 0..31";
        return -1;
      }
      if (j.is_string()) {
        const int layer = ProjectSettings::Get().NameToLayer(j.get<std::string>());
        if (layer < 0) why = "unknown layer " + j.dump();
        return layer;
      }
      why = "expected a layer name or an index 0..31 (got " + j.dump() + ")";
      return -1;
    };
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string where = "ignoreLayerCollisions[" + std::to_string(i) + "]";
      const Json& pair = list[i];
      if (!pair.is_array() || pair.size() != 2) {
        bad(where, "expected a pair of layers [a, b]");
        continue;
      }
      std::string whyA, whyB;
      const int a = layerOf(pair[0], whyA);
      const int b = layerOf(pair[1], whyB);
      if (a < 0) bad(where + "[0]", whyA);
      if (b < 0) bad(where + "[1]", whyB);
      if (a >= 0 && b >= 0) IgnoreLayerCollision(a, b, true);
    }
  }
}

void PhysicsWorld::SetGravity(const Vector3& g) {
  gravity_ = g;
  impl_->world->setGravity(ToBt(g));
  for (Rigidbody* rb : impl_->bodies)
    if (rb->inWorld_ && rb->appliedGravity_) {
      rb->body_->setGravity(ToBt(g));
      rb->body_->activate(true);
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return true;
  return (layerMatrix_[static_cast<size_t>(a)] & (1u << b)) != 0;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Error("Physics.IgnoreLayerCollision: layers must be 0..31 (got " + std::to_string(a) + ", " +
               std::to_string(b) + ")");
    return;
  }
  if (LayersCollide(a, b) == !ignore) return;
  const auto ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
  if (ignore) {
    layerMatrix_[ua] &= ~(1u << b);
    layerMatrix_[ub] &= ~(1u << a);
  } else {
    layerMatrix_[ua] |= 1u << b;
    layerMatrix_[ub] |= 1u << a;
  }
  // Existing broadphase pairs were admitted under the old matrix: re-admit everything.
  if (!impl_) return;
  btCollisionObjectArray& objects = impl_->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(objects[i]->getBroadphaseHandle(),
                                                                   impl_->dispatcher.get());
  std::vector<btCollisionObject*> all(objects.size());
  for (int i = 0; i < objects.size(); ++i) all[static_cast<size_t>(i)] = objects[i];
  for (btCollisionObject* o : all) {
    const int group = o->getBroadphaseHandle()->m_collisionFilterGroup;
    const int mask = o->getBroadphaseHandle()->m_collisionFilterMask;
    if (auto* body = btRigidBody::upcast(o)) {
      impl_->world->removeRigidBody(body);
      impl_->world->addRigidBody(body, group, mask);
    } else {
      impl_->world->removeCollisionObject(o);
      impl_->world->addCollisionObject(o, group, mask);
    }
    o->activate(true);
  }
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  Impl& m = *impl_;
  if (ignore) {
    if (!m.ignoredPairs.Add(a, b)) return;
    // The two must stop touching at once: only their own pair leaves the broadphase (every other
    // pair of the two objects stays, so nothing else loses its contacts for a step).
    const btCollisionObject* oa = ObjectOf(a);
    const btCollisionObject* ob = ObjectOf(b);
    if (oa && ob && oa != ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle()) {
      m.broadphase.getOverlappingPairCache()->removeOverlappingPair(
          const_cast<btCollisionObject*>(oa)->getBroadphaseHandle(), const_cast<btCollisionObject*>(ob)->getBroadphaseHandle(),
          m.dispatcher.get());
      const_cast<btCollisionObject*>(oa)->activate(true);
      const_cast<btCollisionObject*>(ob)->activate(true);
    }
    return;
  }
  if (!m.ignoredPairs.Remove(a.instanceId(), b.instanceId())) return;
  // Refresh the pair in the broadphase, so it is found again.
  for (Collider* c : {&a, &b})
    if (const btCollisionObject* o = ObjectOf(*c)) {
      auto* obj = const_cast<btCollisionObject*>(o);
      m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), m.dispatcher.get());
      obj->activate(true);
    }
}

bool PhysicsWorld::CollisionIgnored(const Collider& a, const Collider& b) const {
  if (!a.everIgnored_ || !b.everIgnored_ || impl_->ignoredPairs.empty()) return false;
  return impl_->ignoredPairs.Contains(a.instanceId(), b.instanceId());
}

size_t PhysicsWorld::ignoredPairCount() const { return impl_->ignoredPairs.size(); }

// ---- ignored pairs ----

bool IgnoredColliderPairs::Add(const Collider& a, const Collider& b) {
  const uint32_t ia = a.instanceId(), ib = b.instanceId();
  a.everIgnored_ = b.everIgnored_ = true;
  if (!keys_.insert(Key(ia, ib)).second) return false;
  for (const Collider* c : {&a, &b}) {
    Member& member = members_[c->instanceId()];
    if (!member.life) member.life = c->lifetime();
    member.partners.push_back(c == &a ? ib : ia);
  }
  // Colliders destroyed while disabled never leave the world: their pairs go in a sweep, run
  // when the set has doubled (amortised constant time per added pair).
  if (keys_.size() >= sweepAt_) {
    Sweep();
    sweepAt_ = std::max(kMinSweep, 2 * keys_.size());
  }
  return true;
}

bool IgnoredColliderPairs::Remove(uint32_t a, uint32_t b) {
  if (keys_.erase(Key(a, b)) == 0) return false;
  Unlink(a, b);
  Unlink(b, a);
  return true;
}

void IgnoredColliderPairs::Unlink(uint32_t id, uint32_t partner) {
  auto it = members_.find(id);
  if (it == members_.end()) return;
  std::vector<uint32_t>& p = it->second.partners;
  if (auto at = std::find(p.begin(), p.end(), partner); at != p.end()) {
    *at = p.back();
    p.pop_back();
  }
  if (p.empty()) members_.erase(it);
}

void IgnoredColliderPairs::Forget(uint32_t id) {
  auto it = members_.find(id);
  if (it == members_.end()) return;
  const std::vector<uint32_t> partners = std::move(it->second.partners);
  members_.erase(it);
  for (uint32_t other : partners) {
    keys_.erase(Key(id, other));
    Unlink(other, id);
  }
}

void IgnoredColliderPairs::Leaving(const Collider& c) {
  if (!keys_.empty() && members_.count(c.instanceId())) leaving_.push_back(c.instanceId());
}

void IgnoredColliderPairs::DropDead() {
  if (leaving_.empty()) return;
  // The destruction of a component that leaves the world finishes after its OnDisable: look
  // at it again now, and keep the pairs of colliders that were only disabled.
  for (uint32_t id : leaving_) {
    auto it = members_.find(id);
    if (it != members_.end() && !it->second.life->alive) Forget(id);
  }
  leaving_.clear();
}

void IgnoredColliderPairs::Sweep() {
  std::vector<uint32_t> dead;
  for (const auto& [id, member] : members_)
    if (!member.life->alive) dead.push_back(id);
  for (uint32_t id : dead) Forget(id);
}

// ---- registration ----

namespace {
// The nearest simulated Rigidbody on the collider's entity or an ancestor.
Rigidbody* NearestBody(const Collider& c, const PhysicsWorld* world) {
  for (const Transform* t = &c.transform(); t; t = t->parent()) {
    std::vector<Rigidbody*> bodies;
    t->entity().GetComponents<Rigidbody>(bodies);
    for (Rigidbody* rb : bodies)
      if (rb->registered()) return rb;
  }
  return nullptr;
}
}  // namespace

void PhysicsWorld::AddRigidbody(Rigidbody& rb) {
  if (rb.world_) return;
  rb.world_ = this;
  impl_->bodies.push_back(&rb);
  impl_->pendingBodies.push_back(&rb);
  impl_->depthOrderDirty = true;
  WakeJoints(rb);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& rb) {
  if (rb.world_ != this) return;
  Impl& m = *impl_;
  Erase(m.pendingBodies, &rb);
  Erase(m.dirtyBodies, &rb);
  Erase(m.bodies, &rb);
  // Constraints hold the Bullet body: let every joint rebuild later (dormant ones hold none).
  for (Joint* j : m.activeJoints) j->Release();
  if (rb.inWorld_) {
    rb.shadowVelocity_ = rb.hasPendingVelocity_ ? rb.pendingVelocity_ : FromBt(rb.body_->getLinearVelocity());
    rb.shadowAngularVelocity_ =
        rb.hasPendingAngularVelocity_ ? rb.pendingAngularVelocity_ : FromBt(rb.body_->getAngularVelocity());
    rb.hasPendingVelocity_ = rb.hasPendingAngularVelocity_ = false;
    m.world->removeRigidBody(rb.body_.get());
    rb.inWorld_ = false;
  }
  rb.world_ = nullptr;  // NearestBody no longer finds it
  std::vector<Collider*> released = rb.shapeColliders_;
  released.insert(released.end(), rb.triggers_.begin(), rb.triggers_.end());
  released.insert(released.end(), rb.wheels_.begin(), rb.wheels_.end());
  for (Collider* c : released) {
    DetachCollider(*c);
    if (c->world_ == this) m.pendingColliders.push_back(c);
  }
  rb.shapeColliders_.clear();
  rb.triggers_.clear();
  rb.wheels_.clear();
  Erase(m.dirtyBodies, &rb);
  rb.body_.reset();
  rb.compound_.reset();
  rb.settingsApplied_ = false;
  rb.shapeDirty_ = true;
  m.depthOrderDirty = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.world_) return;
  c.world_ = this;
  c.shapeDirty_ = true;
  impl_->colliders.push_back(&c);
  impl_->pendingColliders.push_back(&c);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (c.world_ != this) return;
  Impl& m = *impl_;
  m.ignoredPairs.Leaving(c);
  DetachCollider(c);
  Erase(m.colliders, &c);
  Erase(m.pendingColliders, &c);
  Erase(m.dirtyObjects, &c);
  // Pairs with a collider that leaves end without exit events.
  std::erase_if(m.pairs, [&c](const PhysicsPairState& st) { return st.a == &c || st.b == &c; });
  c.shape_.reset();
  c.world_ = nullptr;
}

void PhysicsWorld::AddJoint(Joint& j) {
  if (j.world_) return;
  j.world_ = this;
  j.serial_ = impl_->nextJointSerial++;
  j.dormant_ = false;
  impl_->joints.push_back(&j);
  impl_->activeJoints.push_back(&j);
}

void PhysicsWorld::RemoveJoint(Joint& j) {
  if (j.world_ != this) return;
  j.Release();
  Erase(impl_->joints, &j);
  if (!j.dormant_) Erase(impl_->activeJoints, &j);
  j.dormant_ = false;
  j.world_ = nullptr;
}

void PhysicsWorld::WakeJoints(Rigidbody& rb) {
  Impl& m = *impl_;
  std::vector<Joint*> found;
  rb.entity().GetComponents<Joint>(found);
  for (Joint* j : found) {
    if (j->world_ != this || !j->dormant_) continue;
    j->dormant_ = false;
    // Back in registration order, so constraints are built in the order they always were.
    const auto at = std::lower_bound(m.activeJoints.begin(), m.activeJoints.end(), j,
                                     [](const Joint* a, const Joint* b) { return a->serial_ < b->serial_; });
    m.activeJoints.insert(at, j);
  }
}

void PhysicsWorld::MarkBodyDirty(Rigidbody& rb) {
  if (rb.world_ != this) return;  // leaving: nothing to rebuild
  if (rb.shapeDirty_ && std::find(impl_->dirtyBodies.begin(), impl_->dirtyBodies.end(), &rb) != impl_->dirtyBodies.end())
    return;
  rb.shapeDirty_ = true;
  if (std::find(impl_->dirtyBodies.begin(), impl_->dirtyBodies.end(), &rb) == impl_->dirtyBodies.end())
    impl_->dirtyBodies.push_back(&rb);
}

void PhysicsWorld::DetachCollider(Collider& c) {
  Impl& m = *impl_;
  if (Rigidbody* rb = c.owner_) {
    if (std::find(rb->shapeColliders_.begin(), rb->shapeColliders_.end(), &c) != rb->shapeColliders_.end()) {
      Erase(rb->shapeColliders_, &c);
      // The compound must never keep a shape that may be freed before the rebuild.
      if (rb->compound_ && c.shape_) rb->compound_->removeChildShape(c.shape_.get());
      MarkBodyDirty(*rb);
    }
    Erase(rb->triggers_, &c);
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) Erase(rb->wheels_, w);
  }
  if (auto* w = dynamic_cast<WheelCollider*>(&c)) {
    w->grounded_ = false;
    w->compression_ = 0.0f;
  }
  if (c.object_) {
    m.world->removeCollisionObject(c.object_.get());
    c.object_.reset();
  }
  c.owner_ = nullptr;
  c.childIndex_ = -1;
}

bool PhysicsWorld::EnsureShape(Collider& c) {
  const Vector3 scale = c.transform().lossyScale();
  const Collider::ShapeSignature sig = c.Signature();
  if (!c.shapeDirty_ && c.shape_ && sig == c.builtSignature_ && scale == c.builtScale_) return false;
  c.shape_.reset();
  c.shape_ = c.BuildShape(scale);
  if (c.shape_) c.shape_->setUserPointer(&c);
  c.builtSignature_ = sig;
  c.builtScale_ = scale;
  c.shapeDirty_ = false;
  return true;
}

void PhysicsWorld::AttachCollider(Collider& c) {
  Rigidbody* owner = NearestBody(c, this);
  c.owner_ = owner;
  c.builtTrigger_ = c.isTrigger;
  c.builtLayer_ = c.entity().layer();
  c.seenStamp_ = c.transform().changeStamp();
  c.shapeDirty_ = true;
  if (auto* wheel = dynamic_cast<WheelCollider*>(&c)) {
    c.builtSignature_ = c.Signature();
    c.builtScale_ = c.transform().lossyScale();
    c.shapeDirty_ = false;
    if (owner) owner->wheels_.push_back(wheel);
    return;
  }
  EnsureShape(c);
  if (owner && !c.isTrigger) {
    owner->shapeColliders_.push_back(&c);
    MarkBodyDirty(*owner);
    return;
  }
  if (owner) owner->triggers_.push_back(&c);
  BuildOwnObject(c);
}

void PhysicsWorld::BuildOwnObject(Collider& c) {
  Impl& m = *impl_;
  if (c.object_) {
    m.world->removeCollisionObject(c.object_.get());
    c.object_.reset();
  }
  EnsureShape(c);
  if (!c.shape_) return;
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c.shape_.get());
  obj->setUserPointer(&c);
  obj->setUserIndex(kObjectCollider);
  obj->setWorldTransform(ToBt(c.worldCenter(), c.worldRotation()));
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= c.owner_ ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  obj->setCollisionFlags(flags);
  obj->setFriction(c.friction);
  obj->setRestitution(c.bounciness);
  c.builtFriction_ = c.friction;
  c.builtBounciness_ = c.bounciness;
  // Static objects sleep: they never need an AABB update unless moved (updateSingleAabb).
  obj->forceActivationState(c.owner_ ? ACTIVE_TAG : ISLAND_SLEEPING);
  c.syncedPosition_ = c.worldCenter();
  c.syncedRotation_ = c.worldRotation();
  c.object_ = std::move(obj);
  m.world->addCollisionObject(c.object_.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  m.world->updateSingleAabb(c.object_.get());
}

void PhysicsWorld::BuildBody(Rigidbody& rb) {
  Impl& m = *impl_;
  if (!rb.compound_) rb.compound_ = std::make_unique<btCompoundShape>(true, 0);
  if (!rb.body_) {
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, rb.compound_.get(), btVector3(1, 1, 1));
    rb.body_ = std::make_unique<btRigidBody>(info);
    rb.body_->setUserPointer(&rb);
    rb.body_->setUserIndex(kObjectBody);
    rb.body_->setFlags(0);  // no gyroscopic terms: frozen axes have zero inverse inertia
    rb.body_->setCollisionFlags(rb.body_->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    rb.body_->setSleepingThresholds(kSleepLinear, kSleepAngular);
    rb.body_->setFriction(0.6f);
  }
  const Transform& t = rb.transform();
  rb.seenStamp_ = t.changeStamp();
  rb.depth_ = DepthOf(t);
  rb.settingsApplied_ = false;
  RebuildBody(rb);
  if (!rb.inWorld_) {
    // Settings first: the broadphase admits pairs by the body's kind when it is added.
    ApplySettings(rb, Time::fixedDeltaTime());
    m.world->addRigidBody(rb.body_.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    rb.inWorld_ = true;
    if (!rb.appliedKinematic_) {
      rb.body_->setLinearVelocity(ToBt(rb.shadowVelocity_));
      rb.body_->setAngularVelocity(ToBt(rb.shadowAngularVelocity_));
    }
    rb.body_->activate(true);
  }
  rb.prevPosition_ = rb.curPosition_ = t.position();
  rb.prevRotation_ = rb.curRotation_ = t.rotation();
  rb.syncedPosition_ = rb.curPosition_;
  rb.syncedRotation_ = rb.curRotation_;
}

void PhysicsWorld::RebuildBody(Rigidbody& rb) {
  Impl& m = *impl_;
  btCompoundShape& compound = *rb.compound_;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

  const Transform& bt = rb.transform();
  const Vector3 bodyPos = rb.inWorld_ ? EntityPositionOf(rb.body_->getWorldTransform(), rb.comLocal_) : bt.position();
  const Quaternion bodyRot = rb.inWorld_ ? FromBt(rb.body_->getWorldTransform().getRotation()) : bt.rotation();

  struct Child {
    Collider* c;
    Vector3 pos;
    Quaternion rot;
    float volume;
  };
  std::vector<Child> children;
  float totalVolume = 0;
  uint32_t layers = 0;
  for (Collider* c : rb.shapeColliders_) {
    EnsureShape(*c);
    if (!c->shape_) continue;
    // Pose relative to the body's entity as it is now in the hierarchy.
    const Vector3 pos = bt.InverseTransformDirection(c->worldCenter() - bt.position());
    const Quaternion rot = (bt.rotation().Inverse() * c->worldRotation()).normalized();
    const float v = std::max(c->Volume(c->builtScale_), 1e-6f);
    children.push_back({c, pos, rot, v});
    totalVolume += v;
    layers |= 1u << c->entity().layer();
    c->builtLayer_ = c->entity().layer();
    c->seenStamp_ = c->transform().changeStamp();
  }
  rb.childLayers_ = layers ? layers : (1u << rb.entity().layer());

  // Centre and principal moments (per kg) about the centre, in the entity frame.
  Vector3 com = Vector3::zero;
  for (const Child& ch : children) com += ch.pos * (ch.volume / totalVolume);
  Vector3 inertia = Vector3::zero;
  for (const Child& ch : children) {
    const float share = ch.volume / totalVolume;
    btVector3 local(0, 0, 0);
    if (ch.c->shape_->isConcave()) {
      btVector3 lo, hi;
      ch.c->shape_->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 s = hi - lo;
      local = btVector3(s.y() * s.y() + s.z() * s.z(), s.x() * s.x() + s.z() * s.z(), s.x() * s.x() + s.y() * s.y()) *
              (share / 12.0f);
    } else {
      ch.c->shape_->calculateLocalInertia(share, local);
    }
    const btMatrix3x3 r(ToBt(ch.rot));
    const btMatrix3x3 world = r.scaled(local) * r.transpose();
    const Vector3 d = ch.pos - com;
    inertia.x += world[0][0] + share * (d.y * d.y + d.z * d.z);
    inertia.y += world[1][1] + share * (d.x * d.x + d.z * d.z);
    inertia.z += world[2][2] + share * (d.x * d.x + d.y * d.y);
  }
  if (children.empty()) inertia = Vector3::one * 0.4f;  // a unit sphere, per kg
  inertia = Vector3::Max(inertia, Vector3::one * 1e-6f);
  rb.comAuto_ = com;
  rb.inertia_ = inertia;
  if (!rb.comCustom_) rb.comLocal_ = com;

  for (size_t i = 0; i < children.size(); ++i) {
    children[i].c->childIndex_ = static_cast<int>(i);
    compound.addChildShape(ToBt(children[i].pos - rb.comLocal_, children[i].rot), children[i].c->shape_.get());
  }
  for (Collider* c : rb.shapeColliders_)
    if (!c->shape_) c->childIndex_ = -1;
  compound.recalculateLocalAabb();

  btTransform xf = ToBt(bodyPos + bodyRot * rb.comLocal_, bodyRot);
  rb.body_->setCenterOfMassTransform(xf);
  rb.body_->setInterpolationWorldTransform(xf);
  rb.shapeDirty_ = false;
  rb.settingsApplied_ = false;
  if (rb.inWorld_) {
    ApplySettings(rb, Time::fixedDeltaTime());
    m.world->updateSingleAabb(rb.body_.get());
    m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(rb.body_->getBroadphaseHandle(), m.dispatcher.get());
    rb.body_->activate(true);
  }
}

void PhysicsWorld::ApplySettings(Rigidbody& rb, float dt) {
  btRigidBody& body = *rb.body_;
  const float mass = std::max(rb.mass, 1e-4f);
  const bool kinematic = rb.isKinematic;
  const bool first = !rb.settingsApplied_;
  const bool kinematicChanged = first || kinematic != rb.appliedKinematic_;
  if (first || mass != rb.appliedMass_ || kinematicChanged || rb.constraints != rb.appliedConstraints_) {
    if (kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      // Awake, and free to fall asleep as Bullet puts kinematic bodies to sleep: after 2 s without
      // motion (a far walker or car standing still then costs the step nothing). Every move, pose
      // write or setting change wakes it, and a moving one wakes what it touches.
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    } else {
      const Vector3 inertia = rb.inertia_ * mass;
      body.setMassProps(mass, ToBt(inertia));
      // Frozen rotation axes (the body's own axes): no inverse inertia about them.
      btVector3 inv(1.0f / inertia.x, 1.0f / inertia.y, 1.0f / inertia.z);
      if (HasFlag(rb.constraints, RigidbodyConstraints::FreezeRotationX)) inv.setX(0);
      if (HasFlag(rb.constraints, RigidbodyConstraints::FreezeRotationY)) inv.setY(0);
      if (HasFlag(rb.constraints, RigidbodyConstraints::FreezeRotationZ)) inv.setZ(0);
      body.setInvInertiaDiagLocal(inv);
      body.updateInertiaTensor();
      body.setLinearFactor(btVector3(HasFlag(rb.constraints, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                     HasFlag(rb.constraints, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                     HasFlag(rb.constraints, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
      body.setCollisionFlags(body.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
      if (body.getActivationState() == DISABLE_DEACTIVATION || kinematicChanged) body.forceActivationState(ACTIVE_TAG);
      if (kinematicChanged && rb.hasPendingVelocity_) body.setLinearVelocity(ToBt(rb.pendingVelocity_));
      if (kinematicChanged && rb.hasPendingAngularVelocity_) body.setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
      // Spin about newly frozen axes stops.
      const btMatrix3x3& basis = body.getWorldTransform().getBasis();
      btVector3 w = basis.transpose() * body.getAngularVelocity();
      if (inv.x() == 0) w.setX(0);
      if (inv.y() == 0) w.setY(0);
      if (inv.z() == 0) w.setZ(0);
      body.setAngularVelocity(basis * w);
      body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
      body.activate(true);
    }
    rb.appliedMass_ = mass;
    rb.appliedConstraints_ = rb.constraints;
    rb.appliedKinematic_ = kinematic;
    // Pairs were admitted under the old kind (kinematic bodies skip static colliders and other
    // kinematic bodies): the body's own pairs are filtered again where it stands, and it keeps its
    // place in the world's lists, so the other bodies' order (and what they simulate) is untouched.
    if (kinematicChanged && rb.inWorld_ && !first) RefilterPairs(body);
  }
  rb.hasPendingVelocity_ = rb.hasPendingAngularVelocity_ = false;  // taken over, or kinematic again
  if (first || rb.useGravity != rb.appliedGravity_) {
    if (rb.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(ToBt(gravity_));
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    rb.appliedGravity_ = rb.useGravity;
    body.activate(true);
  }
  // The same factors as long as drag and step are the same: two powers a body and step saved.
  if (first || rb.drag != rb.appliedDrag_ || rb.angularDrag != rb.appliedAngularDrag_ || dt != rb.appliedDragStep_) {
    body.setDamping(BulletDamping(rb.drag, dt), BulletDamping(rb.angularDrag, dt));
    rb.appliedDrag_ = rb.drag;
    rb.appliedAngularDrag_ = rb.angularDrag;
    rb.appliedDragStep_ = dt;
  }
  if (first || rb.collisionDetectionMode != rb.appliedCcd_) {
    if (rb.collisionDetectionMode != CollisionDetectionMode::Discrete) {
      btVector3 lo, hi;
      rb.compound_->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 s = hi - lo;
      const float minExtent = std::max(std::min(s.x(), std::min(s.y(), s.z())), 0.01f);
      body.setCcdMotionThreshold(minExtent * 0.5f);
      body.setCcdSweptSphereRadius(minExtent * 0.4f);
    } else {
      body.setCcdMotionThreshold(0);
      body.setCcdSweptSphereRadius(0);
    }
    rb.appliedCcd_ = rb.collisionDetectionMode;
  }
  rb.settingsApplied_ = true;
}

namespace {
// Drops the pairs of one proxy that the pair filter rejects now.
struct DropRejectedPairs : btOverlapCallback {
  const btBroadphaseProxy* proxy = nullptr;
  btOverlappingPairCache* cache = nullptr;
  bool processOverlap(btBroadphasePair& pair) override {
    if (pair.m_pProxy0 != proxy && pair.m_pProxy1 != proxy) return false;
    return !cache->needsBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
  }
};
// Offers every proxy overlapping the box to the pair cache as a pair with one proxy (the cache
// asks the filter and keeps a pair it has already).
struct AddOverlappingPairs : btBroadphaseAabbCallback {
  btBroadphaseProxy* proxy = nullptr;
  btOverlappingPairCache* cache = nullptr;
  bool process(const btBroadphaseProxy* other) override {
    if (other != proxy) cache->addOverlappingPair(proxy, const_cast<btBroadphaseProxy*>(other));
    return true;
  }
};
}  // namespace

void PhysicsWorld::RefilterPairs(btRigidBody& body) {
  Impl& m = *impl_;
  btBroadphaseProxy* proxy = body.getBroadphaseHandle();
  if (!proxy) return;
  btOverlappingPairCache* cache = m.broadphase.getOverlappingPairCache();
  DropRejectedPairs drop;
  drop.proxy = proxy;
  drop.cache = cache;
  cache->processAllOverlappingPairs(&drop, m.dispatcher.get());
  // What the broadphase's own tree walk would find for the body's box (its leaf's, margins
  // included): the pairs the new kind admits.
  const btDbvtVolume& box = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
  AddOverlappingPairs add;
  add.proxy = proxy;
  add.cache = cache;
  m.broadphase.aabbTest(box.Mins(), box.Maxs(), add);
  body.activate(true);
}

size_t PhysicsWorld::PairsOf(const Rigidbody& rb) const {
  const btCollisionObject* body = BulletBody(rb);
  if (!body || !body->getBroadphaseHandle()) return 0;
  const btBroadphaseProxy* proxy = body->getBroadphaseHandle();
  btOverlappingPairCache* cache = impl_->broadphase.getOverlappingPairCache();
  const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
  size_t n = 0;
  for (int i = 0; i < cache->getNumOverlappingPairs(); ++i)
    if (pairs[i].m_pProxy0 == proxy || pairs[i].m_pProxy1 == proxy) ++n;
  return n;
}

void PhysicsWorld::TeleportBody(Rigidbody& rb, const Vector3& position, const Quaternion& rotation, bool writeTransform) {
  if (!rb.inWorld_) return;
  const Quaternion q = rotation.normalized();
  const btTransform xf = ToBt(position + q * rb.comLocal_, q);
  rb.body_->setCenterOfMassTransform(xf);
  rb.body_->setInterpolationWorldTransform(xf);
  impl_->world->updateSingleAabb(rb.body_.get());
  rb.body_->activate(true);
  if (writeTransform) {
    rb.transform().SetWorldPoseFromSimulation(position, q);
    rb.seenStamp_ = rb.transform().changeStamp();
  }
  rb.syncedPosition_ = position;
  rb.syncedRotation_ = q;
  rb.prevPosition_ = rb.curPosition_ = position;
  rb.prevRotation_ = rb.curRotation_ = q;
  rb.drawnInterpolated_ = false;
  FollowBody(rb);
}

void PhysicsWorld::ApplyCenterOfMass(Rigidbody& rb, const Vector3& local) {
  if (!rb.inWorld_) {
    rb.comLocal_ = local;
    return;
  }
  btRigidBody& body = *rb.body_;
  const btTransform old = body.getWorldTransform();
  const Vector3 entityPos = EntityPositionOf(old, rb.comLocal_);
  const Quaternion rot = FromBt(old.getRotation());
  const Vector3 delta = local - rb.comLocal_;
  // Children move opposite to the centre so that the shape stays where it is.
  btCompoundShape& compound = *rb.compound_;
  for (int i = 0; i < compound.getNumChildShapes(); ++i) {
    btTransform ct = compound.getChildTransform(i);
    ct.setOrigin(ct.getOrigin() - ToBt(delta));
    compound.updateChildTransform(i, ct, false);
  }
  compound.recalculateLocalAabb();
  rb.comLocal_ = local;
  const btTransform xf = ToBt(entityPos + rot * local, rot);
  // The new centre keeps the motion of the material point it now sits on.
  const btVector3 v = body.getVelocityInLocalPoint(xf.getOrigin() - old.getOrigin());
  body.setCenterOfMassTransform(xf);
  body.setInterpolationWorldTransform(xf);
  if (!rb.appliedKinematic_) body.setLinearVelocity(v);
  impl_->world->updateSingleAabb(&body);
}

void PhysicsWorld::FollowBody(Rigidbody& rb) {
  for (Collider* c : rb.triggers_) {
    if (!c->object_) continue;
    c->object_->setWorldTransform(ToBt(c->worldCenter(), c->worldRotation()));
    c->object_->forceActivationState(rb.body_->getActivationState() == ISLAND_SLEEPING ? ISLAND_SLEEPING : ACTIVE_TAG);
    impl_->world->updateSingleAabb(c->object_.get());
  }
}

void PhysicsWorld::FlushPending() {
  Impl& m = *impl_;
  for (int round = 0; round < 8; ++round) {
    if (m.pendingBodies.empty() && m.pendingColliders.empty() && m.dirtyBodies.empty() && m.dirtyObjects.empty()) return;
    // New bodies first, so that colliders find them.
    auto bodies = std::move(m.pendingBodies);
    m.pendingBodies.clear();
    for (Rigidbody* rb : bodies) {
      if (rb->world_ != this) continue;
      BuildBody(*rb);
      // Claim colliders below it that belonged to a farther body or were static.
      for (Collider* c : rb->entity().GetComponentsInChildren<Collider>(false)) {
        if (c->world_ != this || c->owner_ == rb) continue;
        if (std::find(m.pendingColliders.begin(), m.pendingColliders.end(), c) != m.pendingColliders.end()) continue;
        if (NearestBody(*c, this) != rb) continue;
        DetachCollider(*c);
        m.pendingColliders.push_back(c);
      }
    }
    auto colliders = std::move(m.pendingColliders);
    m.pendingColliders.clear();
    for (Collider* c : colliders)
      if (c->world_ == this) AttachCollider(*c);
    auto objects = std::move(m.dirtyObjects);
    m.dirtyObjects.clear();
    for (Collider* c : objects)
      if (c->world_ == this && (c->object_ || !c->owner_ || c->isTrigger)) BuildOwnObject(*c);
    auto dirty = std::move(m.dirtyBodies);
    m.dirtyBodies.clear();
    for (Rigidbody* rb : dirty)
      if (rb->world_ == this && rb->body_) RebuildBody(*rb);
  }
}

// ---- the step ----

namespace {
bool UnderSimulatedBody(const Transform& t, const PhysicsWorld* world) {
  for (const Transform* p = t.parent(); p; p = p->parent()) {
    std::vector<Rigidbody*> bodies;
    p->entity().GetComponents<Rigidbody>(bodies);
    for (Rigidbody* rb : bodies)
      if (rb->registered() && !rb->isKinematic) return true;
  }
  return false;
}
}  // namespace

void PhysicsWorld::SyncTransforms() {
  Impl& m = *impl_;
  FlushPending();
  if (m.depthOrderDirty) {
    for (Rigidbody* rb : m.bodies) {
      rb->depth_ = DepthOf(rb->transform());
      rb->underDynamic_ = UnderSimulatedBody(rb->transform(), this);
    }
    std::stable_sort(m.bodies.begin(), m.bodies.end(), [](Rigidbody* a, Rigidbody* b) { return a->depth_ < b->depth_; });
    m.depthOrderDirty = false;
  }
  // Colliders: edits of size, trigger flag and layer; moves of static colliders.
  // A copy (re-attaching edits the list), kept between steps: no allocation per step.
  std::vector<Collider*>& colliders = m.syncColliders;
  colliders = m.colliders;
  // The walk over every collider (the static city's thousands) waits on memory: a collider and
  // its entity (the layer). Fetching a few colliders ahead, and the entities of the nearer ones,
  // lets those loads overlap instead of coming one after another. The transform is looked at
  // only when its tree was written since the last step (the root's subtree stamp moved).
  constexpr size_t kAheadCollider = 16, kAheadEntity = 8;
  const size_t count = colliders.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kAheadCollider < count) {
      // The walk reads a collider's first lines (the settings and the built values, see
      // Collider.h) and, for a box, the size after the base's members.
      const char* ahead = reinterpret_cast<const char*>(colliders[i + kAheadCollider]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
      __builtin_prefetch(ahead + sizeof(Collider));
    }
    // The entity's layer sits just after its transform.
    if (i + kAheadEntity < count) __builtin_prefetch(&colliders[i + kAheadEntity]->entity().transform() + 1);
    Collider* c = colliders[i];
    if (c->world_ != this) continue;
    const Transform& t = c->transform();
    uint64_t stamp = c->seenStamp_;
    const Transform* root = c->syncRoot_;
    if (!root || !c->syncRootAlive_->alive || root->parent() || root->subtreeStamp() != c->syncRootStamp_) {
      stamp = t.changeStamp();
      root = &t;
      while (root->parent()) root = root->parent();
      if (root != c->syncRoot_) {
        c->syncRoot_ = root;
        c->syncRootLife_ = root->lifetime();
        c->syncRootAlive_ = c->syncRootLife_.get();
      }
      c->syncRootStamp_ = root->subtreeStamp();
    }
    const bool moved = stamp != c->seenStamp_;
    if (moved && c->owner_ != NearestBody(*c, this)) {  // re-parented under another body
      DetachCollider(*c);
      m.pendingColliders.push_back(c);
      continue;
    }
    if (c->isTrigger != c->builtTrigger_) {
      DetachCollider(*c);
      m.pendingColliders.push_back(c);
      continue;
    }
    if (typeid(*c) == typeid(WheelCollider)) {
      c->seenStamp_ = stamp;
      continue;
    }
    const bool layerChanged = c->entity().layer() != c->builtLayer_;
    // The scale changes only with a write to the transform or an ancestor, which moves the stamp.
    const bool shapeChanged = c->Signature() != c->builtSignature_ || (moved && t.lossyScale() != c->builtScale_);
    if (c->object_) {
      if (shapeChanged || layerChanged) {
        c->shapeDirty_ = true;
        c->builtLayer_ = c->entity().layer();
        m.dirtyObjects.push_back(c);
      } else if (moved && !c->owner_) {
        const Vector3 p = c->worldCenter();
        const Quaternion q = c->worldRotation();
        if (PoseDiffers(p, q, c->syncedPosition_, c->syncedRotation_)) {
          c->object_->setWorldTransform(ToBt(p, q));
          m.world->updateSingleAabb(c->object_.get());
          c->syncedPosition_ = p;
          c->syncedRotation_ = q;
        }
      }
      // Written only when edited: most colliders never change theirs.
      if (c->builtFriction_ != c->friction) c->object_->setFriction(c->builtFriction_ = c->friction);
      if (c->builtBounciness_ != c->bounciness) c->object_->setRestitution(c->builtBounciness_ = c->bounciness);
    } else if (c->owner_) {
      if (shapeChanged || layerChanged) {
        c->shapeDirty_ = shapeChanged || c->shapeDirty_;
        MarkBodyDirty(*c->owner_);
      } else if (moved && c->childIndex_ >= 0 && c->owner_->compound_) {
        // Moved relative to its body? (A whole-body move keeps the relative pose.)
        const Transform& bt = c->owner_->transform();
        const Vector3 pos = bt.InverseTransformDirection(c->worldCenter() - bt.position()) - c->owner_->comLocal_;
        const Quaternion rot = (bt.rotation().Inverse() * c->worldRotation()).normalized();
        const btTransform& ct = c->owner_->compound_->getChildTransform(c->childIndex_);
        if (PoseDiffers(pos, rot, FromBt(ct.getOrigin()), FromBt(ct.getRotation()))) MarkBodyDirty(*c->owner_);
      }
    }
    c->seenStamp_ = stamp;
  }
  FlushPending();
  // Bodies: settings, teleports by transform writes, moves.
  const float dt = Time::fixedDeltaTime();
  for (Rigidbody* rb : m.bodies) {
    if (!rb->inWorld_) continue;
    ApplySettings(*rb, dt);
    const Transform& t = rb->transform();
    const uint64_t stamp = t.changeStamp();
    if (stamp != rb->seenStamp_) {
      rb->seenStamp_ = stamp;
      if (rb->depth_ != DepthOf(t)) m.depthOrderDirty = true;
      rb->underDynamic_ = UnderSimulatedBody(t, this);
      TeleportBody(*rb, t.position(), t.rotation(), false);
    } else if (rb->underDynamic_) {
      const Vector3 p = t.position();
      const Quaternion q = t.rotation();
      if (PoseDiffers(p, q, rb->syncedPosition_, rb->syncedRotation_)) TeleportBody(*rb, p, q, false);
    }
  }
}

void PhysicsWorld::ApplyMoves(float dt) {
  for (Rigidbody* rb : impl_->bodies) {
    if (!rb->inWorld_ || (!rb->hasMovePosition_ && !rb->hasMoveRotation_)) continue;
    const Vector3 p = rb->hasMovePosition_ ? rb->movePosition_ : EntityPositionOf(rb->body_->getWorldTransform(), rb->comLocal_);
    const Quaternion q = rb->hasMoveRotation_ ? rb->moveRotation_ : FromBt(rb->body_->getWorldTransform().getRotation());
    rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    if (rb->appliedKinematic_) {
      // Kinematic: only the target is set; Bullet derives the sweep velocity from the old pose.
      const btTransform xf = ToBt(p + q * rb->comLocal_, q);
      rb->body_->setWorldTransform(xf);
      impl_->world->updateSingleAabb(rb->body_.get());
      rb->transform().SetWorldPoseFromSimulation(p, q);
      rb->seenStamp_ = rb->transform().changeStamp();
      rb->syncedPosition_ = p;
      rb->syncedRotation_ = q;
      rb->prevPosition_ = rb->curPosition_;
      rb->prevRotation_ = rb->curRotation_;
      rb->curPosition_ = p;
      rb->curRotation_ = q;
      FollowBody(*rb);
    } else {
      const Vector3 prevP = rb->curPosition_;
      const Quaternion prevQ = rb->curRotation_;
      TeleportBody(*rb, p, q, true);
      rb->prevPosition_ = prevP;  // a move, not a jump: keep interpolating from the old pose
      rb->prevRotation_ = prevQ;
    }
  }
}

void PhysicsWorld::BeginFrame() {
  if (!impl_) return;
  impl_->ignoredPairs.DropDead();  // also while paused (no steps)
  frameEndTime_ = Time::time() + Time::deltaTime();
  // Put back the simulated pose where the last frame drew an interpolated one.
  for (Rigidbody* rb : impl_->bodies) {
    if (!rb->drawnInterpolated_) continue;
    rb->drawnInterpolated_ = false;
    if (!rb->inWorld_ || rb->transform().changeStamp() != rb->seenStamp_) continue;
    rb->transform().SetWorldPoseFromSimulation(rb->curPosition_, rb->curRotation_);
  }
}

void PhysicsWorld::Animate(float) {
  const float fixed = Time::fixedDeltaTime();
  if (fixed <= 0) return;
  const float alpha = std::clamp(static_cast<float>((Time::time() - Time::fixedTime()) / fixed), 0.0f, 1.0f);
  for (Rigidbody* rb : impl_->bodies) {
    if (!rb->inWorld_ || rb->appliedKinematic_ || rb->interpolation == RigidbodyInterpolation::None) continue;
    if (rb->transform().changeStamp() != rb->seenStamp_) continue;  // written by the game since
    Vector3 p;
    Quaternion q;
    if (rb->interpolation == RigidbodyInterpolation::Interpolate) {
      p = Vector3::Lerp(rb->prevPosition_, rb->curPosition_, alpha);
      q = Quaternion::Slerp(rb->prevRotation_, rb->curRotation_, alpha);
    } else {
      p = rb->curPosition_ + FromBt(rb->body_->getLinearVelocity()) * (alpha * fixed);
      q = rb->curRotation_;
    }
    rb->transform().SetWorldPoseFromSimulation(p, q);
    rb->drawnInterpolated_ = true;
  }
}

void PhysicsWorld::PhysicsStep(float dt) {
  Impl& m = *impl_;
  m.ignoredPairs.DropDead();
  SyncTransforms();
  ApplyMoves(dt);
  for (Rigidbody* rb : m.bodies) {
    if (!rb->inWorld_) continue;
    rb->preStepVelocity_ = FromBt(rb->body_->getLinearVelocity());
    rb->preStepAngularVelocity_ = FromBt(rb->body_->getAngularVelocity());
  }
  // Forces of wheels and joints for this step.
  for (Rigidbody* rb : m.bodies)
    if (rb->inWorld_ && !rb->wheels_.empty()) WheelSolver::Step(*rb, *this, dt);
  // A copy: a joint may go during the step. Kept between steps (no allocation per step).
  std::vector<Joint*>& joints = m.stepJoints;
  joints = m.activeJoints;
  bool anyDormant = false;
  for (Joint* j : joints) {
    if (j->world_ != this || j->broken_) continue;
    j->PrepareStep(dt);
    // Without its own body in the world a joint does nothing (and holds nothing) until one
    // registers: AddRigidbody wakes it.
    if (!j->ownBody()) anyDormant = j->dormant_ = true;
  }
  if (anyDormant) {
    m.activeJoints.erase(std::remove_if(m.activeJoints.begin(), m.activeJoints.end(), [](const Joint* j) { return j->dormant_; }),
                         m.activeJoints.end());
    joints.erase(std::remove_if(joints.begin(), joints.end(), [](const Joint* j) { return j->dormant_; }), joints.end());
  }

  m.world->stepSimulation(dt, 0, dt);
  ++steps_;

  // Poses back to the transforms, parents before children.
  for (Rigidbody* rb : m.bodies) {
    if (!rb->inWorld_) continue;
    if (rb->appliedKinematic_) {
      FollowBody(*rb);
      continue;
    }
    rb->prevPosition_ = rb->curPosition_;
    rb->prevRotation_ = rb->curRotation_;
    if (rb->body_->getActivationState() != ISLAND_SLEEPING) {
      const btTransform& xf = rb->body_->getWorldTransform();
      const Quaternion q = FromBt(xf.getRotation()).normalized();
      const Vector3 p = EntityPositionOf(xf, rb->comLocal_);
      rb->transform().SetWorldPoseFromSimulation(p, q);
      rb->syncedPosition_ = rb->curPosition_ = p;
      rb->syncedRotation_ = rb->curRotation_ = q;
      rb->seenStamp_ = rb->transform().changeStamp();
      rb->drawnInterpolated_ = false;
    }
    FollowBody(*rb);
  }
  // Joints that broke in this step go away.
  for (Joint* j : joints) {
    if (j->world_ != this || j->broken_) continue;
    float force = 0, torque = 0;
    j->AfterStep(dt, force, torque);
    if (force > j->breakForce || torque > j->breakTorque) {
      j->broken_ = true;
      j->Release();
      World::Current().Destroy(j);
    }
  }
  DeliverContacts();
}

// ---- contacts and triggers ----

namespace {
bool CanReceive(const Entity& e) { return e.alive() && e.activeInHierarchy() && !e.destroyPending(); }

using EventKind = PhysicsEventKind;

uint32_t HookBit(EventKind kind, bool trigger) {
  switch (kind) {
    case EventKind::Enter: return trigger ? kCbTriggerEnter : kCbCollisionEnter;
    case EventKind::Stay: return trigger ? kCbTriggerStay : kCbCollisionStay;
    case EventKind::Exit: return trigger ? kCbTriggerExit : kCbCollisionExit;
  }
  return 0;
}

// Some component of the entity may take the callback: its type is not known to leave it empty.
// The entity's list of its components' types answers it: every touching pair asks each step, and
// the components themselves lie all over memory.
bool Wants(const Entity& e, uint32_t bit) {
  for (const TypeInfo* type : e.componentTypes())
    if (!(type->skipMask & bit)) return true;
  return false;
}

// The entities a side's events go to: the collider's own and its body's.
void ReceiversOf(const Collider& self, Entity* out[2]) {
  out[0] = &const_cast<Collider&>(self).entity();
  out[1] = nullptr;
  if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->entity() != out[0]) out[1] = &rb->entity();
}

bool SideWants(const Collider& self, uint32_t bit) {
  Entity* receivers[2];
  ReceiversOf(self, receivers);
  return Wants(*receivers[0], bit) || (receivers[1] && Wants(*receivers[1], bit));
}

// Delivers one side of a pair event: to the components of `self`'s entity and of its body's
// entity. Disabled components get it too; inactive or destroy-pending entities do not.
void DeliverSide(const PhysicsPendingEvent& ev, Collider& self, Collider& other, bool selfIsA,
                 const std::vector<ContactPoint>& contacts, Collision& collision) {
  // Most pairs (a walker's stay on the ground) reach no component that takes the callback: those
  // cost neither the receivers' lists nor the collision's copy of the contacts.
  const uint32_t bit = HookBit(ev.kind, ev.trigger);
  Entity* receivers[2];
  ReceiversOf(self, receivers);
  if (!Wants(*receivers[0], bit) && !(receivers[1] && Wants(*receivers[1], bit))) return;
  if (!ev.trigger) {
    Rigidbody* orb = other.attachedRigidbody();
    collision.collider = &other;
    collision.rigidbody = orb;
    collision.transform = orb ? &orb->transform() : &other.transform();
    collision.entity = &other.entity();
    collision.contacts.clear();
    collision.relativeVelocity = Vector3::zero;
    collision.impulse = Vector3::zero;
    if (ev.kind != EventKind::Exit) {
      collision.contacts.assign(contacts.begin() + ev.first, contacts.begin() + ev.first + ev.count);
      for (ContactPoint& cp : collision.contacts) {
        cp.thisCollider = &self;
        cp.otherCollider = &other;
        if (!selfIsA) cp.normal = -cp.normal;
      }
      collision.relativeVelocity = selfIsA ? ev.relativeVelocity : -ev.relativeVelocity;
      collision.impulse = selfIsA ? ev.impulseOnA : -ev.impulseOnA;
    }
  }
  // The receivers' components, held by reference: a callback may destroy the next one. Most
  // entities have a few components; more than the inline room go to a list.
  constexpr size_t kInline = 16;
  for (Entity* e : receivers) {
    if (!e || !CanReceive(*e)) continue;
    Ref<Component> inlineTargets[kInline];
    std::vector<Ref<Component>> moreTargets;
    size_t n = 0;
    const auto& components = e->components();
    const auto& types = e->componentTypes();
    for (size_t k = 0; k < components.size(); ++k) {
      if (types[k]->skipMask & bit) continue;
      Component* c = components[k].get();
      if (n < kInline) inlineTargets[n].Reset(c);
      else moreTargets.emplace_back(c);
      ++n;
    }
    for (size_t i = 0; i < n; ++i) {
      Component* c = (i < kInline ? inlineTargets[i] : moreTargets[i - kInline]).get();
      if (!c || c->destroyPending() || !CanReceive(*e)) continue;
      if (ev.trigger) {
        switch (ev.kind) {
          case EventKind::Enter: Dispatch::TriggerEnter(*c, other); break;
          case EventKind::Stay: Dispatch::TriggerStay(*c, other); break;
          case EventKind::Exit: Dispatch::TriggerExit(*c, other); break;
        }
      } else {
        switch (ev.kind) {
          case EventKind::Enter: Dispatch::CollisionEnter(*c, collision); break;
          case EventKind::Stay: Dispatch::CollisionStay(*c, collision); break;
          case EventKind::Exit: Dispatch::CollisionExit(*c, collision); break;
        }
      }
    }
  }
}
}  // namespace

Vector3 PhysicsWorld::PreStepPointVelocity(const Rigidbody* rb, const Vector3& point) {
  if (!rb || !rb->inWorld_) return Vector3::zero;
  const Vector3 com = FromBt(rb->body_->getWorldTransform().getOrigin());
  return rb->preStepVelocity_ + Vector3::Cross(rb->preStepAngularVelocity_, point - com);
}

void PhysicsWorld::DeliverContacts() {
  Impl& m = *impl_;
  // The step's touching points, keyed by their collider pair. The lists are kept between steps:
  // after the first steps a step allocates nothing here. A step run from one of the callbacks
  // (tests do) uses lists of its own, leaving the outer delivery's as they are.
  const bool nested = m.delivering;
  std::unique_ptr<PhysicsDeliveryScratch> nestedScratch;
  if (nested) nestedScratch = std::make_unique<PhysicsDeliveryScratch>();
  PhysicsDeliveryScratch& scratch = nested ? *nestedScratch : m.delivery;
  std::vector<PhysicsStepPoint>& points = scratch.points;
  points.clear();
  btDispatcher& dispatcher = *m.dispatcher;
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
    const int n = mf->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = mf->getBody0();
    const btCollisionObject* o1 = mf->getBody1();
    const bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
    Rigidbody* b0 = BodyOf(o0);
    Rigidbody* b1 = BodyOf(o1);
    if (!trigger && !(b0 && !b0->appliedKinematic_) && !(b1 && !b1->appliedKinematic_)) continue;
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& pt = mf->getContactPoint(k);
      if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
      Collider* c0 = ColliderOf(o0, pt.m_index0);
      Collider* c1 = ColliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool zeroIsA = c0->instanceId() < c1->instanceId();
      PhysicsStepPoint sp;
      sp.a = zeroIsA ? c0 : c1;
      sp.b = zeroIsA ? c1 : c0;
      sp.key = (static_cast<uint64_t>(sp.a->instanceId()) << 32) | sp.b->instanceId();
      sp.seq = static_cast<uint32_t>(points.size());
      sp.trigger = trigger;
      sp.hasPoint = !trigger;
      sp.impulse = 0;
      if (!trigger) {
        // Bullet's normal points from body 1 to body 0.
        const Vector3 n01 = FromBt(pt.m_normalWorldOnB);
        sp.cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
        sp.cp.normal = zeroIsA ? n01 : -n01;
        sp.cp.separation = pt.getDistance();
        sp.impulse = pt.getAppliedImpulse();
      }
      points.push_back(sp);
    }
  }
  std::sort(points.begin(), points.end(), [](const PhysicsStepPoint& x, const PhysicsStepPoint& y) {
    return x.key != y.key ? x.key < y.key : x.seq < y.seq;
  });
  // One entry per pair; the first point's kind (trigger or not) is the pair's.
  std::vector<PhysicsStepPair>& pairs = scratch.pairs;
  std::vector<ContactPoint>& contacts = scratch.contacts;
  pairs.clear();
  contacts.clear();
  for (const PhysicsStepPoint& sp : points) {
    if (pairs.empty() || pairs.back().pair.key != sp.key) {
      PhysicsStepPair p;
      p.pair = {sp.key, sp.a, sp.b, sp.trigger};
      p.first = static_cast<uint32_t>(contacts.size());
      pairs.push_back(p);
    }
    PhysicsStepPair& p = pairs.back();
    if (p.pair.trigger || !sp.hasPoint) continue;
    if (p.count == 0) p.relativeVelocity = PreStepPointVelocity(p.pair.b->owner_, sp.cp.point) - PreStepPointVelocity(p.pair.a->owner_, sp.cp.point);
    p.impulseOnA += sp.cp.normal * sp.impulse;
    contacts.push_back(sp.cp);
    ++p.count;
  }
  // Compare with the last step (both sorted by key). An event is made only where a component
  // of a side may take it; the pair is kept either way, so Enter, Stay and Exit stay in order.
  std::vector<PhysicsPendingEvent>& out = scratch.events;
  out.clear();
  auto add = [&](EventKind kind, const PhysicsPairState& st, const PhysicsStepPair* sp) {
    const uint32_t bit = HookBit(kind, st.trigger);
    if (!SideWants(*st.a, bit) && !SideWants(*st.b, bit)) return;
    PhysicsPendingEvent ev{kind, st.trigger, Ref<Collider>(st.a), Ref<Collider>(st.b)};
    if (sp) {
      ev.first = sp->first;
      ev.count = sp->count;
      ev.relativeVelocity = sp->relativeVelocity;
      ev.impulseOnA = sp->impulseOnA;
    }
    out.push_back(std::move(ev));
  };
  size_t prev = 0;
  for (const PhysicsStepPair& sp : pairs) {
    while (prev < m.pairs.size() && m.pairs[prev].key < sp.pair.key) ++prev;
    const bool was = prev < m.pairs.size() && m.pairs[prev].key == sp.pair.key;
    add(was ? EventKind::Stay : EventKind::Enter, sp.pair, &sp);
  }
  {
    size_t cur = 0;
    for (const PhysicsPairState& st : m.pairs) {
      while (cur < pairs.size() && pairs[cur].pair.key < st.key) ++cur;
      if (cur < pairs.size() && pairs[cur].pair.key == st.key) continue;
      if (st.a->registered() && st.b->registered()) add(EventKind::Exit, st, nullptr);
    }
  }
  m.pairs.clear();
  for (const PhysicsStepPair& sp : pairs) m.pairs.push_back(sp.pair);
  // Triggers first, then collisions; within each, pair order (creation order of the colliders),
  // the pairs of this step before the exits.
  m.delivering = true;
  for (int pass = 0; pass < 2; ++pass) {
    const bool triggers = pass == 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const PhysicsPendingEvent& ev = out[i];
      if (ev.trigger != triggers) continue;
      Collider* a = ev.a.get();
      Collider* b = ev.b.get();
      if (!a || !b) continue;
      DeliverSide(ev, *a, *b, true, contacts, scratch.collision);
      a = ev.a.get();
      b = ev.b.get();
      if (!a || !b) continue;
      DeliverSide(ev, *b, *a, false, contacts, scratch.collision);
    }
  }
  m.delivering = nested;
  out.clear();  // drops the references
}

// ---- dump ----

void PhysicsWorld::DumpEntity(const Entity& entity, Json& out) {
  const Rigidbody* rb = entity.GetComponent<Rigidbody>();
  if (!rb) return;
  const Vector3 v = rb->velocity();
  const Vector3 w = rb->angularVelocity();
  out["velocity"] = Json::array({v.x, v.y, v.z});
  out["angularVelocity"] = Json::array({w.x, w.y, w.z});
}

}  // namespace engine
