#pragma once
// Internal to the physics module: the query primitives behind Physics and the wheel colliders.

#include <vector>

#include "engine/core/ProjectSettings.h"
#include "engine/core/Vector3.h"
#include "engine/physics/RaycastHit.h"

class btCollisionObject;
struct btBroadphaseProxy;

namespace engine {

class Collider;
class PhysicsWorld;
class Rigidbody;

/// What a query may report.
struct QueryFilter {
  LayerMask layerMask = LayerMask::All();
  bool hitTriggers = true;
  const btCollisionObject* ignore = nullptr;  // one object left out (a wheel's own body)
};

class PhysicsQueries {
 public:
  /// Usable length of a ray of unit direction `dir` with the given limit: −1 when nothing can be
  /// hit (negative limit, zero direction, or a ray that misses the world's bounds); otherwise
  /// the limit cut to the world's bounds (so that an infinite ray keeps float precision).
  static float UsableLength(PhysicsWorld& world, const Vector3& origin, const Vector3& dir, float maxDistance,
                            float margin = 1.0f);
  static bool RayClosest(PhysicsWorld& world, const Vector3& origin, const Vector3& dir, float length,
                         const QueryFilter& filter, RaycastHit& hit);
  /// The broadphase entries whose bounds meet the box lo..hi, in the order a ray through the
  /// broadphase visits them: several rays inside one box (a car's wheel rays) then walk the
  /// broadphase tree once between them, with RayClosestAmong.
  static void GatherInBox(PhysicsWorld& world, const Vector3& lo, const Vector3& hi,
                          std::vector<const btBroadphaseProxy*>& out);
  /// RayClosest over the entries GatherInBox found for a box holding the whole ray: the same
  /// objects tested in the same order with the same tests, so the same hit.
  static bool RayClosestAmong(const std::vector<const btBroadphaseProxy*>& candidates, const Vector3& origin,
                              const Vector3& dir, float length, const QueryFilter& filter, RaycastHit& hit);
  static std::vector<RaycastHit> RayAll(PhysicsWorld& world, const Vector3& origin, const Vector3& dir,
                                        float length, const QueryFilter& filter);
  static bool SphereSweep(PhysicsWorld& world, const Vector3& origin, float radius, const Vector3& dir,
                          float length, const QueryFilter& filter, RaycastHit& hit);
  /// Colliders overlapping the sphere with their distance from the centre (0 when containing it).
  static void SphereOverlap(PhysicsWorld& world, const Vector3& center, float radius, const QueryFilter& filter,
                            std::vector<std::pair<Collider*, float>>& out, bool firstOnly);
  /// See Physics::MayTouchDynamicBody.
  static bool DynamicBodyInBox(PhysicsWorld& world, const Vector3& lo, const Vector3& hi, float minMass,
                               const Rigidbody* except);
  /// Distance from `center` to the collider's surface (0 when inside), or −1 if farther than radius.
  static float SphereDistance(const Collider& c, const Vector3& center, float radius);
  static void FillHit(RaycastHit& hit, Collider* c, const Vector3& point, const Vector3& normal, float distance);
};

}  // namespace engine
