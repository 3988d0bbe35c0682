#pragma once
// Scene queries and world settings of the physics module.
//
// Queries see the simulation as of the last step, plus every Rigidbody pose write and collider
// change made since (transform writes of other objects are picked up by the next step or by
// SyncTransforms). Rules shared by every query:
// - Directions need not be unit length; a zero direction finds nothing.
// - maxDistance: negative finds nothing; Infinity (the default) reaches the edge of the world.
// - A ray or sweep that starts inside a collider does not report that collider.
// - Triggers are reported when `queryTriggerInteraction` says Collide, or says UseGlobal and
//   queriesHitTriggers() is true (default true; project setting physics.queriesHitTriggers).
// - Only colliders on layers in `layerMask` count.

#include <vector>

#include "engine/core/Bounds.h"
#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Ray.h"
#include "engine/core/Vector3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Rigidbody;

enum class QueryTriggerInteraction {
  UseGlobal = 0,  // follow Physics::queriesHitTriggers()
  Ignore = 1,     // never report triggers
  Collide = 2,    // always report triggers
};

class Physics {
 public:
  /// Every layer except layer 2 "Ignore Raycast": the mask of queries that name none.
  static constexpr uint32_t IgnoreRaycastLayer = 1u << 2;
  static constexpr LayerMask DefaultRaycastLayers = LayerMask(~IgnoreRaycastLayer);
  static constexpr LayerMask AllLayers = LayerMask(0xFFFFFFFFu);

  // ---- rays ----
  /// Closest hit along the ray. `ignoreBody` (optional) is left out altogether (a character's
  /// ground ray starts inside its own body, which it would never report anyway).
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, LayerMask layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal,
                      const Rigidbody* ignoreBody = nullptr);
  /// Whether anything is hit (no hit data).
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      LayerMask layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  /// Every collider the ray crosses, nearest first (one hit per collider).
  static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance = Mathf::Infinity,
                                            LayerMask layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  /// Closest hit on the segment from `start` to `end`.
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       LayerMask layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(const Vector3& start, const Vector3& end, LayerMask layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);

  // ---- sweeps and overlaps ----
  /// Sweeps a sphere of `radius` from `origin` along `direction`; closest hit. Colliders the
  /// sphere overlaps at its start are not reported. `ignoreBody` (optional) is left out of the
  /// sweep altogether: a character sweeping from inside its own body gets the same answer without
  /// the penetration solve against it.
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, LayerMask layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal,
                         const Rigidbody* ignoreBody = nullptr);
  /// Every collider touching or inside the sphere, ordered by the distance from `position` to
  /// the collider (nearest first; colliders containing the centre first), ties by creation order.
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius,
                                              LayerMask layerMask = AllLayers,
                                              QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& position, float radius, LayerMask layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
  /// Whether a simulated body (in the world, not kinematic) of at least `minMass` kg other than
  /// `except` may reach into `box`: a test of the bodies' broadphase bounds (a little larger than
  /// their shapes) with no shape tests, so it can answer yes for a body that misses the box, never
  /// no for one that touches it. A sweep or overlap that only matters when it meets such a body
  /// can be skipped when this says no: its shape tests against everything else it passes (the
  /// static city, the caller's own body, kinematic bodies) are the costly part.
  static bool MayTouchDynamicBody(const Bounds& box, float minMass = 0, const Rigidbody* except = nullptr);

  // ---- world settings ----
  /// Gravity acceleration, m/s² (default (0, −9.81, 0); project setting physics.gravity).
  static Vector3 gravity();
  static void SetGravity(const Vector3& g);
  /// Whether queries report triggers by default (default true).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool value);
  /// Layer collision matrix: whether colliders on layers a and b collide (and trigger).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  /// Contacts between two specific colliders are ignored (or restored).
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  /// Applies pending transform writes and collider changes to the simulation now.
  static void SyncTransforms();
};

}  // namespace engine
