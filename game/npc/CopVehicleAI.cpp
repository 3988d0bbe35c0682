#include "game/npc/CopVehicleAI.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/PathFinding.h"
#include "game/npc/TaggedPlayer.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

using namespace engine;

namespace {
// The cop cars of the scene (a handful at most), for the queue check.
std::vector<CopVehicleAI*>& CopCars() {
  static std::vector<CopVehicleAI*> cars;
  return cars;
}
}  // namespace

void CopVehicleAI::Reflect(TypeBuilder<CopVehicleAI>& t) {
  t.field("nodes", &CopVehicleAI::nodes)
      .field("stopCheck", &CopVehicleAI::stopCheck)
      .field("firstNode", &CopVehicleAI::firstNode)
      .field("driver", &CopVehicleAI::driver);
}

Transform* CopVehicleAI::ResolveDriver() {
  if (!driver) {
    // A car that brings its own cop seats it when the car starts; the seat's driver reference is
    // dropped when the cop gets out, so it is copied here while it is set.
    if (auto* car = GetComponent<CarComponents>(); car && car->driver) driver = car->driver;
    else if (auto* bike = GetComponent<BikeComponents>(); bike && bike->driver) driver = bike->driver;
  }
  Transform* d = driver.get();
  if (d && !aiBehaviour) aiBehaviour = d->entity().GetComponent<AIBehaviour>();
  return d;
}

void CopVehicleAI::Start() {
  if (Transform* p = TaggedPlayer::FindTransform()) playerTransform = p;
  pathFinding = PathFinding::Find();
  aiVehicle = GetComponent<AIVehicle>();
  ResolveDriver();

  if (!pathFinding) return Withdraw("the scene has no PathFinding");
  if (!playerTransform) return Withdraw("no entity is tagged Player");
  if (!aiVehicle) return Withdraw("the car has no AIVehicle");
  nodes = pathFinding->GetPathNodes(playerTransform.get(), Random::Range(0, 9) > 4);
  // Entries destroyed since the search (none in practice) would leave holes in the route.
  std::erase_if(nodes, [](const Ref<Transform>& n) { return !n; });
  if (nodes.empty()) return Withdraw("no way node can be seen from the player");

  Transform* last = nodes.back().get();
  const Vector3 offset(static_cast<float>(Random::Range(-2, 1)), kSpawnHeight, static_cast<float>(Random::Range(-2, 1)));
  // Facing the route's next entry: a car left at the template's heading would often start by
  // turning round in the street, across the pavements.
  Quaternion facing = transform().rotation();
  if (nodes.size() >= 2) {
    Vector3 ahead = nodes[nodes.size() - 2]->position() - last->position();
    ahead.y = 0;
    if (ahead.sqrMagnitude() > 1e-4f) facing = Quaternion::LookRotation(ahead);
  }
  transform().SetPositionAndRotation(last->position() + offset, facing);
  firstNode = nodes.front();
  aiVehicle->currentNode = last;
  nodes.pop_back();
  routed_ = true;
}

void CopVehicleAI::Withdraw(const char* why) {
  Log::Warning("CopVehicleAI on '" + entity().name + "': no route (" + why + "); the car is removed");
  // The car's place in the cop-car count goes back with it: through the count token when the car
  // carries one, else straight to the wanted-level manager that spawned it.
  if (auto* token = GetComponent<DestroyGameObject>()) token->CountOut();
  else if (WantedLevelManager* w = WantedLevelManager::Find()) w->ReleaseCopVehicle();
  World::Current().Destroy(&entity());
}

void CopVehicleAI::OnEnable() { CopCars().push_back(this); }

void CopVehicleAI::OnDisable() { std::erase(CopCars(), this); }

void CopVehicleAI::Update() {
  if (!routed_ || entity().destroyPending()) return;
  ResolveDriver();
  Transform* first = firstNode.get();
  if (!first) return;
  const float toStart = Vector3::Distance(transform().position(), first->position());
  if (toStart >= kArrivalDistance && !HeldUpNearTheStart(toStart)) return;
  if (AIVehicle* ai = aiVehicle.get()) ai->forceBrake = true;
  if (!stopCheck) StartRoutine(Arrive());
}

bool CopVehicleAI::HeldUpNearTheStart(float toStart) {
  if (stopCheck) return true;
  if (toStart >= kQueueRange) {
    heldUpTime_ = 0;
    return false;
  }
  if (BehindArrivedCopCar()) return true;
  // Held up: braking (for a light, a car ahead, the hero in the road) or in the stuck routine.
  // Short moments of driving on between two hold-ups do not start the count again.
  const AIVehicle* ai = aiVehicle.get();
  const bool heldUp = ai && ai->AIActive && (ai->AIBrake || ai->stuck());
  const float dt = Time::deltaTime();
  heldUpTime_ = heldUp ? heldUpTime_ + dt : std::max(0.0f, heldUpTime_ - dt);
  return heldUpTime_ >= kHeldUpTime;
}

bool CopVehicleAI::BehindArrivedCopCar() const {
  Vector3 forward = transform().forward();
  forward.y = 0;
  if (forward.sqrMagnitude() < 1e-6f) return false;
  forward = forward.normalized();
  for (const CopVehicleAI* other : CopCars()) {
    if (other == this || !other->stopCheck) continue;
    Vector3 d = other->transform().position() - transform().position();
    d.y = 0;
    const float gap = d.magnitude();
    // Ahead means within 60 degrees of the car's heading.
    if (gap > 1e-3f && gap <= kQueueGap && Vector3::Dot(forward, d / gap) > 0.5f) return true;
  }
  return false;
}

Routine CopVehicleAI::Arrive() {
  stopCheck = true;
  co_await WaitForSeconds{2};
  if (CarComponents* car = GetComponent<CarComponents>()) {
    co_await WaitForSeconds{1};
    // True while the cop is seated: the request makes it get out. The cop may have been killed
    // in the meantime; then there is nobody to ask.
    if (Transform* d = ResolveDriver())
      if (auto* dv = d->entity().GetComponent<DriveVehicle>()) dv->drive = car->driving;
    co_await WaitForSeconds{3};
  } else {
    co_await WaitForSeconds{3};
  }
  ResolveDriver();
  if (AIBehaviour* b = aiBehaviour.get()) b->agentCurrentState = AgentState::Insane;
}

}  // namespace game
