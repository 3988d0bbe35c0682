/*
 * Counts down two independent timers; when one reaches zero it tries one pedestrian or searches
 * for car nodes. Both paths check the cap and the free space before creating anything. Only after
 * a successful Instantiate do they raise the manager's count and call MarkCounted, which lets
 * DestroyGameObject lower that count later. The raise and the mark must stay paired, or the caps
 * drift. A car also gets its driver set up from the node's links.
 */
#include "game/traffic/CreateAI.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/GeometryUtility.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/Node.h"

namespace game {

using namespace engine;

namespace {

constexpr float kGroundRayStart = 2;  // m above the node the ground ray starts (nodes lie on the road)

bool AnyTagged(const Vector3& at, float radius, std::string_view a, std::string_view b) {
  for (Collider* c : Physics::OverlapSphere(at, radius, Physics::AllLayers, QueryTriggerInteraction::Collide)) {
    const Entity& e = c->entity();
    if (e.CompareTag(a) || (!b.empty() && e.CompareTag(b))) return true;
  }
  return false;
}

// The spawned entity holds the token of the place it took in the counts. One without a despawn
// of its own (the car templates serve parked cars too, which stay) gets one: a counted entity
// never removed by distance would hold its place in the cap for good.
void MarkCounted(Entity& e, bool human) {
  // A component that came with the template keeps its own human and vehicle flags, which CountOut
  // reads to pick the count to lower.
  DestroyGameObject* d = e.GetComponent<DestroyGameObject>();
  if (!d) {
    d = e.AddComponent<DestroyGameObject>();
    d->human = human;
    d->vehicle = !human;
  }
  d->counted = true;
}

}  // namespace

void CreateAI::Reflect(TypeBuilder<CreateAI>& t) {
  t.field("nodeMask", &CreateAI::nodeMask)
      .field("InstantiateTime", &CreateAI::InstantiateTime)
      .field("createVehicles", &CreateAI::createVehicles)
      .field("createHumans", &CreateAI::createHumans);
}

void CreateAI::Start() { AICScript = AIContoller::Manager(); }

void CreateAI::Update() {
  if (!AICScript) AICScript = AIContoller::Manager();
  AIContoller* m = AICScript.get();
  if (!m) return;
  const float step = Time::deltaTime();
  if (createHumans && !m->humansPrefabs.empty()) {
    // The exact comparison works because MoveTowards stops at its target: 0.01 with a step of
    // 0.016 becomes 0, not -0.006. The timer restarts even after a refused spawn, so the next try
    // waits a full interval.
    if (humanTimer == 0) {
      const auto& list = m->humansPrefabs;
      CeateAIHuman(list[static_cast<size_t>(Random::Range(0, static_cast<int>(list.size()) - 1))]);
      humanTimer = SpawnInterval();
    } else {
      humanTimer = Mathf::MoveTowards(humanTimer, 0, step);
    }
  }
  if (createVehicles) {
    if (vehicleTimer == 0) {
      SpawnVehicles();
      // Restarted after every search, found or not: one 300 m query per interval at most.
      vehicleTimer = SpawnInterval();
    } else {
      vehicleTimer = Mathf::MoveTowards(vehicleTimer, 0, step);
    }
  }
}

void CreateAI::SpawnVehicles() {
  AIContoller* m = AICScript.get();
  // A full cap (or the wanted level's 0) makes every candidate fail: skip the query.
  if (m->vehiclesPrefabs.empty() || m->currentVehicles >= m->maxVehicles) return;
  const Vector3 here = transform().position();
  for (Collider* c : Physics::OverlapSphere(here, kNodeSearchRadius, nodeMask, QueryTriggerInteraction::Collide)) {
    Entity& e = c->entity();
    const float d = Vector3::Distance(here, e.transform().position());
    // The query matches colliders, but this distance is to the entity's origin, so the ring has to
    // be checked separately.
    if (d <= kMinNodeDistance || d >= kMaxNodeDistance) continue;
    Node* node = e.GetComponent<Node>();
    if (!node || !HiddenFromCamera(e)) continue;
    InstantiateVehicle(node);
    // One search can fill several nodes: with 18 of 20 cars present it stops after two successful
    // spawns. A refused node just passes on to the next.
    if (m->currentVehicles >= m->maxVehicles) break;
  }
}

float CreateAI::SpawnInterval() const {
  const float scale = AIContoller::PopulationScale();
  // At scale 4 an InstantiateTime of 2 s becomes 0.5 s.
  return scale == 1 ? InstantiateTime : InstantiateTime / scale;
}

float CreateAI::ScaledFreeRadius(float radius) {
  const float scale = AIContoller::PopulationScale();
  // The area around each spawn goes with the radius squared, so at scale 4 a radius of 25 m
  // becomes 12.5 m, a quarter of the area.
  return scale == 1 ? radius : radius / std::sqrt(scale);
}

bool CreateAI::HiddenFromCamera(const Entity& node) {
  Camera* cam = Camera::main();
  if (!cam) return true;
  const Collider* c = node.GetComponent<Collider>();
  const Bounds b = c ? c->bounds() : Bounds(node.transform().position(), Vector3::zero);
  // Only the view frustum is tested: a node behind a wall but inside the frustum counts as
  // visible.
  return !GeometryUtility::TestPlanesAABB(GeometryUtility::CalculateFrustumPlanes(*cam), b);
}

Entity* CreateAI::InstantiateVehicle(Node* CurrentNode) {
  AIContoller* m = AICScript ? AICScript.get() : AIContoller::Manager();
  if (!CurrentNode || !m) return nullptr;
  Transform& nodeT = CurrentNode->transform();
  const Vector3 at = nodeT.position();
  const bool free = !AnyTagged(at, ScaledFreeRadius(offsetDistance), "Vehicle", {});
  AIVehicle = {};
  if (!m->vehiclesPrefabs.empty())
    AIVehicle = m->vehiclesPrefabs[static_cast<size_t>(Random::Range(0, static_cast<int>(m->vehiclesPrefabs.size()) - 1))];
  auto tmpl = AIVehicle.get();
  if (!free || !tmpl || m->currentVehicles >= m->maxVehicles) return nullptr;
  // The node's own trigger box is not ground.
  RaycastHit hit;
  if (!Physics::Raycast(at + Vector3::up * kGroundRayStart, Vector3::down, hit, Mathf::Infinity,
                        Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
    return nullptr;
  Entity* car = World::Current().Instantiate(*tmpl, hit.point + Vector3::up * 0.5f, Quaternion::identity);
  if (!car) return nullptr;
  // Counted before the driver is looked up, so a car without one still holds a place and is
  // returned.
  m->currentVehicles += 1;
  MarkCounted(*car, false);
  AiVehicleCreated = car;
  car->name = "AIVehicle";
  // The member AIVehicle hides the class of the same name here, hence the qualified type.
  game::AIVehicle* ai = car->GetComponent<game::AIVehicle>();
  if (!ai) return car;

  Transform& t = car->transform();
  // Faces a linked node; an absent link (the end of a path) leaves the car unturned.
  auto lookAt = [&](Transform* target) {
    if (!target) return;
    Vector3 d = target->position() - t.position();
    // Dropping the height difference keeps the car level; a target straight above or below then
    // leaves no direction to face, which the length test catches.
    d.y = 0;
    if (d.sqrMagnitude() > 1e-6f) t.SetRotation(Quaternion::LookRotation(d));
  };
  const float w = CurrentNode->widthDistance;
  ai->currentNode = &nodeT;
  if (CurrentNode->mode == "TwoWay") {
    // Way 1 heads for previousNode and way 2 for nextNode; myStatue names the opposite end, the
    // one behind the car.
    randomWay = Random::Range(1, 2);
    if (randomWay == 1) {
      ai->wayMove = WayMove::Left;
      ai->myStatue = "NextPoint";
      lookAt(CurrentNode->previousNode.get());
      ai->nextNode = CurrentNode->previousNode;
    } else {
      ai->wayMove = WayMove::Right;
      ai->myStatue = "PreviousPoint";
      lookAt(CurrentNode->nextNode.get());
      ai->nextNode = CurrentNode->nextNode;
    }
    // The offset is in the car's own axes, so it must follow the turn: with w = 5 each direction
    // ends up 5 m to its own right, on opposite sides of the node line.
    t.SetPosition(t.TransformPoint({w, 0, 0}));
  } else {
    ai->wayMove = WayMove::Right;
    ai->myStatue = "PreviousPoint";
    lookAt(CurrentNode->nextNode.get());
    ai->nextNode = CurrentNode->nextNode;
    // Every mode other than "TwoWay" comes here; w = 5 gives a sideways shift between -2.5 and 2.5
    // m.
    t.SetPosition(t.position() + t.right() * (Random::Range(-w, w) * 0.5f));
  }
  return car;
}

Entity* CreateAI::CeateAIHuman(const TemplateRef& AIHuman) {
  AIContoller* m = AICScript ? AICScript.get() : AIContoller::Manager();
  if (!m || m->currentHumans >= m->maxHumans) return nullptr;
  auto tmpl = AIHuman.get();
  if (!tmpl) return nullptr;
  const Vector3 p = transform().position() + Random::insideUnitSphere() * kHumanRadius;
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(p, hit, kHumanRadius, NavMesh::AllAreas)) return nullptr;
  // Tested at the point found on the mesh, not at the random one, since the two can lie far apart.
  if (AnyTagged(hit.position, ScaledFreeRadius(kHumanFreeRadius), "Human", "Vehicle")) return nullptr;
  Entity* human = World::Current().Instantiate(*tmpl, hit.position, Quaternion::identity);
  if (!human) return nullptr;
  m->currentHumans += 1;
  MarkCounted(*human, true);
  return human;
}

}  // namespace game
