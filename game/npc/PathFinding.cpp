#include "game/npc/PathFinding.h"

#include <algorithm>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/traffic/Node.h"
#include "game/traffic/WaysControl.h"

namespace game {

using namespace engine;

namespace {

bool Contains(const std::vector<Ref<Transform>>& route, const Transform* t) {
  return std::any_of(route.begin(), route.end(), [t](const Ref<Transform>& r) { return r.get() == t; });
}

bool IsJunction(const Transform* t) { return t && t->entity().GetComponent<WaysControl>(); }

}  // namespace

void PathFinding::Reflect(TypeBuilder<PathFinding>& t) {
  t.field("nodeDetectionRadius", &PathFinding::nodeDetectionRadius)
      .field("pathLength", &PathFinding::pathLength)
      .field("nodeLayer", &PathFinding::nodeLayer)
      .field("radius", &PathFinding::radius)
      .field("nearestNode", &PathFinding::nearestNode);
}

PathFinding* PathFinding::Find() { return World::Current().FindObjectOfType<PathFinding>(); }

Transform* PathFinding::FindNode(Transform* _from) {
  if (!_from) return nullptr;
  const Vector3 origin = _from->position();
  // A radius of 0 (or less) would never grow by doubling; a scene without node colliders would
  // double for ever. Both end after a bounded search.
  radius = nodeDetectionRadius > 0 ? nodeDetectionRadius : kFallbackRadius;
  std::vector<Collider*> found = Physics::OverlapSphere(origin, radius, nodeLayer, QueryTriggerInteraction::Collide);
  for (int i = 0; found.empty() && i < kMaxDoublings && radius < kMaxSearchRadius; ++i) {
    radius = std::min(radius * 2, kMaxSearchRadius);
    found = Physics::OverlapSphere(origin, radius, nodeLayer, QueryTriggerInteraction::Collide);
  }
  if (found.empty()) {
    Log::Warning("PathFinding: no way node within " + std::to_string(static_cast<int>(radius)) + " m of '" +
                 _from->entity().name + "'");
    return nullptr;
  }

  const Vector3 eye = origin + _from->forward() * kEyeForward + Vector3::up * kEyeUp;
  const int nodeLayerIndex = LayerMask::NameToLayer("Node");
  for (Collider* c : found) {
    const Vector3 target = c->transform().position();
    const Vector3 delta = target - eye;
    const float length = delta.magnitude();
    if (length < 1e-4f) return &c->transform();  // the eye is at the node itself
    // The nodes' colliders are triggers, so the line has to see triggers; other triggers (doors,
    // zones, pickups) are volumes, not obstacles, and are looked through.
    for (const RaycastHit& h : Physics::RaycastAll(eye, delta / length, length, Physics::AllLayers,
                                                   QueryTriggerInteraction::Collide)) {
      if (!h.collider) continue;
      const int layer = h.collider->entity().layer();
      if (h.collider->isTrigger && layer != nodeLayerIndex) continue;
      if (layer == nodeLayerIndex) return &c->transform();
      break;  // a solid obstacle comes first: this node is out of sight
    }
  }
  return nullptr;
}

std::vector<Ref<Transform>> PathFinding::GetPathNodes(Transform* _target, bool _otherSide) {
  std::vector<Ref<Transform>> route;
  Transform* way = FindNode(_target);
  nearestNode = way;
  bool dir = _otherSide;
  for (int step = 0; step < pathLength && way; ++step) {
    if (Node* node = way->entity().GetComponent<Node>()) {
      if (!Contains(route, way)) route.emplace_back(way);
      Transform* next = dir ? node->nextNode.get() : node->previousNode.get();
      if (!next) {
        // An open path end: the route ends here instead of failing as a whole.
        Log::Warning("PathFinding: node " + way->entity().name + " of " + node->parentPath + " has no " +
                     (dir ? "nextNode" : "previousNode") + "; the route ends there");
        break;
      }
      way = next;
    } else if (WaysControl* junction = way->entity().GetComponent<WaysControl>()) {
      const Transform* prev = route.empty() ? nullptr : route.back().get();
      route.emplace_back(way);
      // Only set ways other than the arrival way are drawn, among the first `ways` slots (1..4).
      const int n = std::clamp(junction->ways, 1, 4);
      Transform* candidates[4];
      int count = 0;
      for (int k = 1; k <= n; ++k)
        if (Transform* w = junction->Way(k); w && w != prev) candidates[count++] = w;
      if (count == 0) break;  // a dead end: the route so far
      Transform* chosen = candidates[Random::Range(0, count - 1)];
      route.emplace_back(chosen);
      if (Node* cn = chosen->entity().GetComponent<Node>())
        dir = _otherSide ? !IsJunction(cn->nextNode.get()) : IsJunction(cn->previousNode.get());
      way = chosen;
    }
    // Anything else: the step passes without moving.
  }
  return route;
}

}  // namespace game
