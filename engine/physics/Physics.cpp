/*
 * Static entry points that pass scene queries and settings on to the PhysicsWorld. Ray and sphere
 * casts share one path: pending changes are applied, the direction is normalized, the length is
 * cut to the world's bounds, a filter is built and PhysicsQueries does the search. Overlaps skip
 * the direction and length steps. Without a current World, queries find nothing, setters do
 * nothing and getters return fixed defaults.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {
namespace {

// The world to query, with its pending changes applied; null when no World exists.
PhysicsWorld* QueryWorld() {
  if (!World::TryCurrent()) return nullptr;
  PhysicsWorld& w = PhysicsWorld::Get();
  // Without this a query would miss collider changes and body poses written since the last step.
  w.FlushPending();
  return &w;
}

QueryFilter MakeFilter(const PhysicsWorld& w, LayerMask mask, QueryTriggerInteraction q) {
  QueryFilter f;
  f.layerMask = mask;
  // Ignore matches neither case and so leaves triggers out whatever the world setting says.
  f.hitTriggers = q == QueryTriggerInteraction::Collide ||
                  (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers());
  return f;
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, QueryTriggerInteraction q, const Rigidbody* ignoreBody) {
  PhysicsWorld* w = QueryWorld();
  if (!w) return false;
  const Vector3 dir = direction.normalized();
  // A zero dir, a negative distance or a ray that misses the world's bounds comes back as −1,
  // which RayClosest answers with no hit.
  const float length = PhysicsQueries::UsableLength(*w, origin, dir, maxDistance);
  QueryFilter filter = MakeFilter(*w, layerMask, q);
  // The filter compares object pointers, so the whole body is dropped before any of its shapes are
  // tested.
  if (ignoreBody) filter.ignore = BulletBody(*ignoreBody);
  return PhysicsQueries::RayClosest(*w, origin, dir, length, filter, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask layerMask,
                      QueryTriggerInteraction q) {
  // The hit is filled and thrown away; this overload costs as much as the one that returns it.
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            LayerMask layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = QueryWorld();
  if (!w) return {};
  const Vector3 dir = direction.normalized();
  const float length = PhysicsQueries::UsableLength(*w, origin, dir, maxDistance);
  return PhysicsQueries::RayAll(*w, origin, dir, length, MakeFilter(*w, layerMask, q));
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, LayerMask layerMask,
                       QueryTriggerInteraction q) {
  const Vector3 d = end - start;
  // Raycast normalizes d, and the magnitude keeps the ray from running past end. From (0,0,0) to
  // (3,0,4) the direction is (0.6,0,0.8) and the limit 5.
  return Raycast(start, d, hit, d.magnitude(), layerMask, q);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, LayerMask layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, q);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask layerMask, QueryTriggerInteraction q, const Rigidbody* ignoreBody) {
  PhysicsWorld* w = QueryWorld();
  if (!w) return false;
  const Vector3 dir = direction.normalized();
  // The sphere's centre can travel outside the world's bounds and still touch something at their
  // edge, so the bounds grow by the radius plus 1 m; a radius of 0.5 gives 1.5.
  const float length = PhysicsQueries::UsableLength(*w, origin, dir, maxDistance, radius + 1.0f);
  QueryFilter filter = MakeFilter(*w, layerMask, q);
  if (ignoreBody) filter.ignore = BulletBody(*ignoreBody);
  return PhysicsQueries::SphereSweep(*w, origin, radius, dir, length, filter, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  PhysicsWorld* w = QueryWorld();
  if (!w) return out;
  std::vector<std::pair<Collider*, float>> found;
  PhysicsQueries::SphereOverlap(*w, position, radius, MakeFilter(*w, layerMask, q), found, false);
  out.reserve(found.size());
  // SphereOverlap has already sorted by distance, so copying in order keeps the nearest first.
  for (auto& f : found) out.push_back(f.first);
  return out;
}

bool Physics::CheckSphere(const Vector3& position, float radius, LayerMask layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = QueryWorld();
  if (!w) return false;
  std::vector<std::pair<Collider*, float>> found;
  // The last argument stops the search at the first match, as only its existence matters.
  PhysicsQueries::SphereOverlap(*w, position, radius, MakeFilter(*w, layerMask, q), found, true);
  return !found.empty();
}

bool Physics::MayTouchDynamicBody(const Bounds& box, float minMass, const Rigidbody* except) {
  PhysicsWorld* w = QueryWorld();
  if (!w) return false;
  return PhysicsQueries::DynamicBodyInBox(*w, box.min(), box.max(), minMass, except);
}

Vector3 Physics::gravity() {
  if (PhysicsWorld* w = World::TryCurrent() ? &PhysicsWorld::Get() : nullptr) return w->gravity();
  return Vector3{0.0f, -9.81f, 0.0f};
}

void Physics::SetGravity(const Vector3& g) {
  if (World::TryCurrent()) PhysicsWorld::Get().SetGravity(g);
}

bool Physics::queriesHitTriggers() { return World::TryCurrent() ? PhysicsWorld::Get().queriesHitTriggers() : true; }

void Physics::SetQueriesHitTriggers(bool value) {
  if (World::TryCurrent()) PhysicsWorld::Get().SetQueriesHitTriggers(value);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (World::TryCurrent()) PhysicsWorld::Get().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  // The world stores which layers do collide, so the answer is negated; without a World no pair
  // counts as ignored.
  return World::TryCurrent() ? !PhysicsWorld::Get().LayersCollide(layerA, layerB) : false;
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (World::TryCurrent()) PhysicsWorld::Get().IgnoreCollision(a, b, ignore);
}

void Physics::SyncTransforms() {
  if (World::TryCurrent()) PhysicsWorld::Get().SyncTransforms();
}

}  // namespace engine
