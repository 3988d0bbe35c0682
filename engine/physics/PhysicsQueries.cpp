/*
 * Runs ray, sweep and overlap searches on Bullet's world and converts the results into engine
 * hits. Filtering happens twice: ObjectWanted drops whole objects before their shapes are tested,
 * then ColliderWanted judges the single collider, because one body can hold colliders with
 * different layers and trigger flags. Rays and sweeps expect a unit dir and a length already cut
 * by UsableLength, where a negative length means no hit. Bullet reports hits as fractions of the
 * segment, so a distance is the fraction times the length.
 */
#include "engine/physics/PhysicsQueries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <map>

#include "engine/core/Entity.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {
namespace {

// Bullet's no-contact-response flag is what marks a standalone collider object as a trigger here.
bool IsTriggerObject(const btCollisionObject* o) { return !o->hasContactResponse(); }

// Object-level test shared by every query: leaves out ignored objects and whole objects the
// filter rules out (children of bodies are tested one by one later).
bool ObjectWanted(const btCollisionObject* o, const QueryFilter& f) {
  if (!o || o == f.ignore) return false;
  if (o->getUserIndex() == kObjectCollider) {
    const auto* c = static_cast<const Collider*>(o->getUserPointer());
    if (IsTriggerObject(o) && !f.hitTriggers) return false;
    return f.layerMask.Contains(c->entity().layer());
  }
  // A body passes if it has at least one child shape; layers and triggers are left to
  // ColliderWanted, since they can differ between children.
  if (o->getUserIndex() == kObjectBody)
    return static_cast<const btCompoundShape*>(o->getCollisionShape())->getNumChildShapes() > 0;
  // Objects carrying another user index are invisible to these queries.
  return false;
}

bool ColliderWanted(const Collider* c, const QueryFilter& f) {
  if (!c) return false;
  if (c->isTrigger && !f.hitTriggers) return false;
  return f.layerMask.Contains(c->entity().layer());
}

// Compound children report their child index with part −1; meshes report (part, triangle).
int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
  if (!info) return -1;
  // A triangle index must not be mistaken for a child index: part −1 with index 2 means child 2,
  // while part 0 with triangle 7 gives −2.
  return info->m_shapePart == -1 ? info->m_triangleIndex : -2;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
  const QueryFilter* filter = nullptr;
  Collider* collider = nullptr;
  btVector3 normal;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ObjectWanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    Collider* c = ColliderOf(r.m_collisionObject, ChildIndexOf(r.m_localShapeInfo));
    // The returned fraction is Bullet's new cutoff. Handing back the old one lets the ray pass
    // through an unwanted collider and go on to whatever lies behind it.
    if (!ColliderWanted(c, *filter)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  const QueryFilter* filter = nullptr;
  std::map<Collider*, std::pair<float, btVector3>> hits;  // nearest per collider
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ObjectWanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    Collider* c = ColliderOf(r.m_collisionObject, ChildIndexOf(r.m_localShapeInfo));
    if (!ColliderWanted(c, *filter)) return m_closestHitFraction;
    auto it = hits.find(c);
    // A mesh can report several triangles along one ray, so only the smallest fraction per
    // collider is kept.
    if (it == hits.end() || r.m_hitFraction < it->second.first) hits[c] = {r.m_hitFraction, r.m_hitNormalLocal};
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep the full ray
  }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
  const QueryFilter* filter = nullptr;
  Vector3 origin;
  float radius = 0;
  Collider* collider = nullptr;
  btVector3 normal, point;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ObjectWanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), *filter);
  }
  // The overlap test runs only for fractions up to 1e-4, which spares ordinary hits the distance
  // solve. The radius is shrunk by 0.1 % (0.5 becomes 0.4995) so that a sphere merely resting
  // against a surface can still hit it.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    Collider* c = ColliderOf(r.m_hitCollisionObject, ChildIndexOf(r.m_localShapeInfo));
    if (!ColliderWanted(c, *filter)) return m_closestHitFraction;
    // A collider the sphere already overlaps at its start is not a hit.
    if (r.m_hitFraction <= 1e-4f && PhysicsQueries::SphereDistance(*c, origin, radius * 0.999f) >= 0)
      return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    normal = r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

struct ProxyCollector : btBroadphaseAabbCallback {
  std::vector<const btBroadphaseProxy*>* out = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(proxy);
    return true;
  }
};

// The closest ray hit as RayClosest reports it, from a finished callback.
bool FinishClosest(const ClosestRay& cb, const Vector3& origin, const Vector3& dir, float length, RaycastHit& hit) {
  // Without a collider the caller's hit is left untouched.
  if (!cb.collider) return false;
  Vector3 n = FromBt(cb.normal).normalized();
  // Triangles are two-sided, so the normal is turned to face the side the ray came from: dir
  // (0,0,1) with normal (0,0,1) reports (0,0,−1).
  if (Vector3::Dot(n, dir) > 0) n = -n;
  PhysicsQueries::FillHit(hit, cb.collider, origin + dir * (cb.m_closestHitFraction * length), n,
                          cb.m_closestHitFraction * length);
  return true;
}

struct AabbCollector : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*> objects;
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// Stops at the first simulated body of enough mass (other than one) whose bounds meet the box.
struct DynamicBodyFinder : btBroadphaseAabbCallback {
  float minMass = 0;
  const Rigidbody* except = nullptr;
  bool found = false;
  bool process(const btBroadphaseProxy* proxy) override {
    // Calls that still arrive after a match leave at once and cannot undo it.
    if (found) return false;
    const Rigidbody* rb = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (rb && rb != except && !rb->isKinematic && rb->mass >= minMass) found = true;
    return !found;
  }
};

// Nearest distance from a point (mesh-local, scaled) to the triangles of a mesh shape in a box.
struct NearestTriangle : btTriangleCallback {
  btVector3 p;
  // Stays infinite when the box holds no triangle, which then fails the radius comparison in
  // SphereDistance.
  float best = Mathf::Infinity;
  void processTriangle(btVector3* t, int, int) override {
    // Closest point on triangle (Ericson 5.1.5).
    const btVector3 a = t[0], b = t[1], c = t[2];
    // The same region tests as ClosestOnTriangle in MeshCollider.cpp, on Bullet vectors and with
    // every product computed up front.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    btVector3 q;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    const float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    // Corners and edges come before the face: the weighted formula in the last branch holds only
    // once those regions are ruled out.
    if (d1 <= 0 && d2 <= 0) q = a;
    else if (d3 >= 0 && d4 <= d3) q = b;
    else if (vc <= 0 && d1 >= 0 && d3 <= 0) q = a + ab * (d1 / (d1 - d3));
    else if (d6 >= 0 && d5 <= d6) q = c;
    else if (vb <= 0 && d2 >= 0 && d6 <= 0) q = a + ac * (d2 / (d2 - d6));
    else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) q = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    else {
      const float denom = 1.0f / (va + vb + vc);
      q = a + ab * (vb * denom) + ac * (vc * denom);
    }
    best = std::min(best, (q - p).length());
  }
};

}  // namespace

float PhysicsQueries::UsableLength(PhysicsWorld& world, const Vector3& origin, const Vector3& dir, float maxDistance,
                                   float margin) {
  if (!(maxDistance >= 0) || dir == Vector3::zero) return -1.0f;  // negative or NaN
  btVector3 lo, hi;
  // Bounds of everything in the broadphase; no collider lies beyond them, so they can replace an
  // infinite distance.
  world.impl().broadphase.getBroadphaseAabb(lo, hi);
  if (lo.x() > hi.x()) return -1.0f;  // empty world
  // Slab test of the ray against the world's bounds (a little enlarged).
  float tNear = 0.0f, tFar = maxDistance;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  for (int i = 0; i < 3; ++i) {
    const float a = lo[i] - margin, b = hi[i] + margin;
    // Parallel to this pair of planes, the ray never crosses them: it is either between them all
    // the way or misses, and dividing by d[i] would be meaningless.
    if (Mathf::Abs(d[i]) < 1e-12f) {
      if (o[i] < a || o[i] > b) return -1.0f;
      continue;
    }
    // Distances at which the ray crosses the two planes. With bounds −10..10, margin 1, origin 0
    // and direction +x, they are −11 and 11, so an infinite ray is cut to 11 m.
    float t0 = (a - o[i]) / d[i], t1 = (b - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    tNear = std::max(tNear, t0);
    tFar = std::min(tFar, t1);
    // The ray leaves one pair of planes, or reaches its maximum distance, before it enters
    // another, so it misses the bounds.
    if (tNear > tFar) return -1.0f;
  }
  // Only the far end is cut. The ray still starts at origin, which keeps hit distances measured
  // from there.
  return tFar;
}

void PhysicsQueries::FillHit(RaycastHit& hit, Collider* c, const Vector3& point, const Vector3& normal, float distance) {
  hit.point = point;
  hit.normal = normal;
  hit.distance = distance;
  hit.collider = c;
  hit.rigidbody = c ? c->owner_ : nullptr;
  // A collider that belongs to a body reports the body's transform; its own is used only when it
  // has no owner.
  hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : (c ? &c->transform() : nullptr);
}

bool PhysicsQueries::RayClosest(PhysicsWorld& world, const Vector3& origin, const Vector3& dir, float length,
                                const QueryFilter& filter, RaycastHit& hit) {
  if (length < 0) return false;
  // The length has to be finite: Infinity times a zero component of dir would be NaN. UsableLength
  // sees to that.
  const Vector3 end = origin + dir * length;
  ClosestRay cb;
  cb.filter = &filter;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact points on convex shapes
  world.impl().world->rayTest(ToBt(origin), ToBt(end), cb);
  return FinishClosest(cb, origin, dir, length, hit);
}

void PhysicsQueries::GatherInBox(PhysicsWorld& world, const Vector3& lo, const Vector3& hi,
                                 std::vector<const btBroadphaseProxy*>& out) {
  // Clearing first lets a caller reuse one vector. The entries are borrowed proxies and must not
  // be used after their objects leave the broadphase.
  out.clear();
  ProxyCollector cb;
  cb.out = &out;
  // The tree walks of a box and of a ray take the children in the same order (both sets, the
  // dynamic one first), so the entries come in the order a ray would meet them.
  world.impl().broadphase.aabbTest(ToBt(lo), ToBt(hi), cb);
}

// Does the work of RayClosest on entries gathered by GatherInBox, so that several rays can share
// one tree walk. The gathered box has to contain the ray, or colliders along it are missed without
// notice.
bool PhysicsQueries::RayClosestAmong(const std::vector<const btBroadphaseProxy*>& candidates, const Vector3& origin,
                                     const Vector3& dir, float length, const QueryFilter& filter, RaycastHit& hit) {
  if (length < 0) return false;
  ClosestRay cb;
  cb.filter = &filter;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  // The ray as the collision world sets it up for its broadphase walk, so that exactly the
  // entries that walk would reach pass the same bounds test here.
  btVector3 rayDir = to - from;
  rayDir.normalize();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    // A zero component gets a huge inverse instead of a division by zero; the signs then tell
    // btRayAabb2 which corner of the bounds is the near one.
    inverse[i] = rayDir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / rayDir[i];
    signs[i] = inverse[i] < 0;
  }
  // The length of the ray along its unit direction, the far limit of each bounds test.
  const btScalar lambdaMax = rayDir.dot(to - from);
  btTransform fromXf, toXf;
  fromXf.setIdentity();
  fromXf.setOrigin(from);
  toXf.setIdentity();
  toXf.setOrigin(to);
  for (const btBroadphaseProxy* proxy : candidates) {
    // Nothing can be closer than a hit at fraction 0, so the remaining entries are skipped.
    if (cb.m_closestHitFraction == btScalar(0)) break;
    // The bounds come from the tree's leaf, as these are what the broadphase walk itself tests.
    // The cast relies on the entries coming from a btDbvtBroadphase.
    const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(proxy)->leaf;
    const btVector3 bounds[2] = {leaf->volume.Mins(), leaf->volume.Maxs()};
    btScalar tmin = 1;
    if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax)) continue;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(object->getBroadphaseHandle())) continue;
    btCollisionWorld::rayTestSingle(fromXf, toXf, object, object->getCollisionShape(), object->getWorldTransform(), cb);
  }
  return FinishClosest(cb, origin, dir, length, hit);
}

std::vector<RaycastHit> PhysicsQueries::RayAll(PhysicsWorld& world, const Vector3& origin, const Vector3& dir,
                                               float length, const QueryFilter& filter) {
  std::vector<RaycastHit> out;
  if (length < 0) return out;
  AllRays cb;
  cb.filter = &filter;
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  world.impl().world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
  for (auto& [c, h] : cb.hits) {
    RaycastHit hit;
    Vector3 n = FromBt(h.second).normalized();
    if (Vector3::Dot(n, dir) > 0) n = -n;
    FillHit(hit, c, origin + dir * (h.first * length), n, h.first * length);
    out.push_back(hit);
  }
  // The map is ordered by pointer, which can differ between runs; sorting by distance and then by
  // instance id gives a repeatable order.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->instanceId() < b.collider->instanceId();
  });
  return out;
}

bool PhysicsQueries::SphereSweep(PhysicsWorld& world, const Vector3& origin, float radius, const Vector3& dir,
                                 float length, const QueryFilter& filter, RaycastHit& hit) {
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (length < 0 || !(radius > 0)) return false;
  btSphereShape sphere(radius);
  ClosestSweep cb;
  cb.filter = &filter;
  cb.origin = origin;
  cb.radius = radius;
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
  world.impl().world->convexSweepTest(&sphere, from, to, cb, 0.0f);
  if (!cb.collider) return false;
  Vector3 n = FromBt(cb.normal).normalized();
  if (Vector3::Dot(n, dir) > 0) n = -n;
  // The distance is how far the centre travels, while the point lies on the surface hit. A sphere
  // of radius 0.5 swept straight at a wall 3 m away reports about 2.5.
  FillHit(hit, cb.collider, FromBt(cb.point), n, cb.m_closestHitFraction * length);
  return true;
}

bool PhysicsQueries::DynamicBodyInBox(PhysicsWorld& world, const Vector3& lo, const Vector3& hi, float minMass,
                                      const Rigidbody* except) {
  if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return false;  // empty or NaN box
  DynamicBodyFinder cb;
  cb.minMass = minMass;
  cb.except = except;
  world.impl().broadphase.aabbTest(ToBt(lo), ToBt(hi), cb);
  return cb.found;
}

// Returns the distance from center to the collider, or −1 when it is farther than radius.
// SphereOverlap uses it for its matches and ClosestSweep to recognise overlap at the start.
float PhysicsQueries::SphereDistance(const Collider& c, const Vector3& center, float radius) {
  // Wheels count as out of reach, so overlaps do not return them and the sweep's start test does
  // not discard them.
  if (dynamic_cast<const WheelCollider*>(&c)) return -1.0f;
  if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c); mesh && !mesh->convex) {
    const auto* shape = dynamic_cast<const btConcaveShape*>(c.shape_.get());
    if (!shape) return -1.0f;
    // The shape is built in the collider frame with the scale baked in.
    const Quaternion inv = c.worldRotation().Inverse();
    const Vector3 local = inv * (center - c.worldCenter());
    NearestTriangle cb;
    cb.p = ToBt(local);
    const btVector3 r(radius, radius, radius);
    shape->processAllTriangles(&cb, cb.p - r, cb.p + r);
    // The box reaches farther than the sphere at its corners: with radius 1, a triangle 1.5 m away
    // can be visited and still has to be rejected here.
    return cb.best <= radius ? cb.best : -1.0f;
  }
  // When ClosestPoint returns center itself the distance is 0, which counts as touching.
  const float d = Vector3::Distance(c.ClosestPoint(center), center);
  return d <= radius ? d : -1.0f;
}

void PhysicsQueries::SphereOverlap(PhysicsWorld& world, const Vector3& center, float radius, const QueryFilter& filter,
                                   std::vector<std::pair<Collider*, float>>& out, bool firstOnly) {
  // A radius of zero is allowed and acts as a point test; negative and NaN radii leave out
  // unchanged.
  if (!(radius >= 0)) return;
  AabbCollector cb;
  const btVector3 r(radius, radius, radius);
  // This pass compares bounds only and may gather objects the sphere does not touch;
  // SphereDistance settles each one.
  world.impl().broadphase.aabbTest(ToBt(center) - r, ToBt(center) + r, cb);
  for (const btCollisionObject* o : cb.objects) {
    if (!ObjectWanted(o, filter)) continue;
    std::vector<Collider*> candidates;
    if (o->getUserIndex() == kObjectCollider) {
      candidates.push_back(static_cast<Collider*>(o->getUserPointer()));
    } else {
      const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      // Each child shape's user pointer holds its collider, so a body yields one candidate per
      // child.
      for (int i = 0; i < compound->getNumChildShapes(); ++i)
        candidates.push_back(static_cast<Collider*>(compound->getChildShape(i)->getUserPointer()));
    }
    for (Collider* c : candidates) {
      if (!ColliderWanted(c, filter)) continue;
      const float d = SphereDistance(*c, center, radius);
      if (d < 0) continue;
      out.emplace_back(c, d);
      // Leaves before the sort, so the entry is the first match met and not necessarily the
      // nearest.
      if (firstOnly) return;
    }
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first->instanceId() < b.first->instanceId();
  });
}

}  // namespace engine
