/*
 * Looks up the named node, finds the ground beneath it, turns the car toward the linked node and
 * shifts it sideways, then hands the same node, link and direction to the driver if there is one.
 */
#include "game/traffic/PlaceOnWay.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/Node.h"

namespace game {

using namespace engine;

void PlaceOnWay::Reflect(TypeBuilder<PlaceOnWay>& t) {
  t.field("node", &PlaceOnWay::node).field("wayMove", &PlaceOnWay::wayMove).field("heightOffset", &PlaceOnWay::heightOffset);
}

void PlaceOnWay::Awake() { Place(); }

bool PlaceOnWay::Place() {
  Entity* e = World::Current().Find(node);
  Node* n = e ? e->GetComponent<Node>() : nullptr;
  if (!n) {
    Log::Warning("PlaceOnWay on '" + entity().name + "': no way node named '" + node + "'");
    return false;
  }
  const bool left = wayMove == WayMove::Left;
  Transform* next = left ? n->previousNode.get() : n->nextNode.get();
  const Vector3 at = e->transform().position();
  Vector3 ground = at;
  RaycastHit hit;
  // Reaches from 2 m above the node to 8 m below it; on a miss the node's own position serves as
  // ground.
  if (Physics::Raycast(at + Vector3::up * 2.0f, Vector3::down, hit, 10.0f, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::Ignore))
    ground = hit.point;
  Quaternion facing = Quaternion::identity;
  if (next) {
    Vector3 d = next->position() - at;
    d.y = 0;
    if (d.sqrMagnitude() > 1e-6f) facing = Quaternion::LookRotation(d);
  }
  // Two-way roads: the right-hand lane; one-way roads: anywhere across the width.
  const float w = n->widthDistance;
  // With w = 5 a two-way node gives 5 m to the car's right, other modes between -2.5 and 2.5 m.
  const float side = n->mode == "TwoWay" ? w : Random::Range(-Mathf::Abs(w), Mathf::Abs(w)) * 0.5f;
  transform().SetPositionAndRotation(ground + Vector3::up * heightOffset + facing * Vector3::right * side, facing);

  if (AIVehicle* ai = GetComponent<AIVehicle>()) {
    ai->currentNode = &e->transform();
    // Null at the end of a path; the car then keeps the identity rotation and placing still
    // succeeds.
    ai->nextNode = next;
    ai->wayMove = wayMove;
    ai->myStatue = left ? "NextPoint" : "PreviousPoint";
  }
  return true;
}

}  // namespace game
