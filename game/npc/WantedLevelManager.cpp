#include "game/npc/WantedLevelManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/core/ProjectSettings.h"
#include "engine/physics/Physics.h"
#include "game/npc/TaggedPlayer.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/ICopRoute.h"
#include "game/traffic/Node.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

using namespace engine;

namespace {

constexpr int kInsane = 2;  // AgentState::Insane of the pedestrian behaviour

// The component of `e` whose registered type is `typeName`, or null.
Component* FindByTypeName(const Entity& e, std::string_view typeName) {
  for (const auto& c : e.components()) {
    const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
    if (info && info->name == typeName) return c.get();
  }
  return nullptr;
}

// Writes one reflected field of a component from JSON; false when the field does not exist.
bool SetField(Component& c, std::string_view field, const Json& value) {
  const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(c)));
  if (!info) return false;
  const FieldInfo* f = info->table.Find(field);
  if (!f) return false;
  LoadContext ctx("WantedLevelManager");
  f->load(&c, value, ctx);
  return true;
}

// A spawned cop or cop car holds the token of its place in the cop counts, so its death or
// despawn gives back exactly what was taken here.
void MarkCounted(Entity& e) {
  if (auto* d = e.GetComponent<DestroyGameObject>()) {
    d->cop = true;
    d->counted = true;
  }
}

// Until cop cars plan their own route to the player, a new cop car starts on the nearest way node
// between kCopCarMin and kCopCarMax metres from the player that the camera cannot see (a building
// in the line of sight), heading along the way whose next node is closer to the player, so it
// drives towards the hero under its AI driver. False when there is no such node.
constexpr float kCopCarMin = 40;   // m
constexpr float kCopCarMax = 250;  // m

bool PlaceAtHiddenNode(Entity& car, const Vector3& player, const Vector3& eye) {
  const LayerMask blockers = LayerMask::GetMask({"Impact"});
  Node* best = nullptr;
  Transform* bestNext = nullptr;
  bool bestLeft = false;
  float bestDistance = Mathf::Infinity;
  for (Node* n : World::Current().FindObjectsOfType<Node>()) {
    const Vector3 at = n->transform().position();
    const float d = Vector3::Distance(at, player);
    if (d < kCopCarMin || d > kCopCarMax || d >= bestDistance) continue;
    Transform* next = n->nextNode.get();
    Transform* prev = n->previousNode.get();
    const float dn = next ? Vector3::Distance(next->position(), player) : Mathf::Infinity;
    const float dp = prev ? Vector3::Distance(prev->position(), player) : Mathf::Infinity;
    // Only two-way roads may be driven against the node order.
    const bool canLeft = n->mode == "TwoWay" && prev;
    const bool left = canLeft && dp < dn;
    if ((left ? dp : dn) >= d) continue;  // neither way leads towards the player
    if (!Physics::Linecast(eye, at + Vector3::up, blockers, QueryTriggerInteraction::Ignore)) continue;  // in view
    best = n;
    bestNext = left ? prev : next;
    bestLeft = left;
    bestDistance = d;
  }
  if (!best) return false;
  const Vector3 at = best->transform().position();
  Vector3 dir = bestNext->position() - at;
  dir.y = 0;
  const Quaternion facing = dir.sqrMagnitude() > 1e-6f ? Quaternion::LookRotation(dir) : Quaternion::identity;
  const float side = best->mode == "TwoWay" ? best->widthDistance : 0.0f;
  car.transform().SetPositionAndRotation(at + Vector3::up * 0.5f + facing * Vector3::right * side, facing);
  if (auto* ai = car.GetComponent<AIVehicle>()) {
    ai->currentNode = &best->transform();
    ai->nextNode = bestNext;
    ai->wayMove = bestLeft ? WayMove::Left : WayMove::Right;
    ai->myStatue = bestLeft ? "NextPoint" : "PreviousPoint";
  }
  return true;
}

}  // namespace

void WantedLevelManager::Reflect(TypeBuilder<WantedLevelManager>& t) {
  t.field("wantedLevelData", &WantedLevelManager::wantedLevelData)
      .field("maxWantedLevel", &WantedLevelManager::maxWantedLevel)
      .field("maxCopVehiclesInScene", &WantedLevelManager::maxCopVehiclesInScene)
      .field("maxCopNpcsInScene", &WantedLevelManager::maxCopNpcsInScene)
      .field("copGenerationWaitTime", &WantedLevelManager::copGenerationWaitTime)
      .field("copVehicles", &WantedLevelManager::copVehicles)
      .field("copNpc", &WantedLevelManager::copNpc)
      .field("currentNumberOfCopVehiclesInScene", &WantedLevelManager::currentNumberOfCopVehiclesInScene)
      .field("currentNumberOfCopNpcsInScene", &WantedLevelManager::currentNumberOfCopNpcsInScene)
      .field("currentWantedLevel", &WantedLevelManager::currentWantedLevel)
      .field("currentKillCount", &WantedLevelManager::currentKillCount)
      .field("coolDownTimer", &WantedLevelManager::coolDownTimer)
      .field("counter", &WantedLevelManager::counter)
      .method("UpdateWantedLevel", &WantedLevelManager::UpdateWantedLevel);
}

WantedLevelManager* WantedLevelManager::Find() { return World::Current().FindObjectOfType<WantedLevelManager>(); }

bool WantedLevelManager::IsWanted() {
  const WantedLevelManager* m = Find();
  return m && m->currentWantedLevel > 0;
}

int WantedLevelManager::topLevel() const {
  return std::max(0, std::min(maxWantedLevel, static_cast<int>(wantedLevelData.size())));
}

void WantedLevelManager::Start() {
  if (Transform* p = TaggedPlayer::FindTransform()) playerTransform = p;
  if (Camera* cam = Camera::main()) cameraTransform = &cam->entity().transform();
  ui = GameplayUIHandler::Instance();
  if (topLevel() < maxWantedLevel && !rowsWarned_) {
    // A table shorter than the top level would be read past its end; the last row is the top.
    rowsWarned_ = true;
    Log::Warning("WantedLevelManager: maxWantedLevel " + std::to_string(maxWantedLevel) + " but only " +
                 std::to_string(wantedLevelData.size()) + " rows; the top level is " + std::to_string(topLevel()));
  }
}

void WantedLevelManager::ShowStars(int level) {
  if (!ui) ui = GameplayUIHandler::Instance();
  if (GameplayUIHandler* hud = ui.get()) hud->UpdateWantedLevelStars(level);
}

void WantedLevelManager::UpdateWantedLevel() {
  const int L = currentWantedLevel;
  // At the top level kills are not counted and do not restart the cool-down.
  if (L >= topLevel() || L < 0) return;
  const WantedLevelData& R = wantedLevelData[static_cast<size_t>(L)];
  if (currentKillCount < R.killsRequiredToGainThisLevel) {
    currentKillCount += 1;
    if (L > 0) coolDownTimer = static_cast<float>(wantedLevelData[static_cast<size_t>(L - 1)].coolDownTime);
    counter = 0;
  }
  if (currentKillCount >= R.killsRequiredToGainThisLevel) {
    currentWantedLevel = L + 1;
    ShowStars(L + 1);
    currentKillCount = 0;
    StartRoutine(Generate());
    coolDownTimer = static_cast<float>(R.coolDownTime);
    R.OnLevelReached.Invoke();
  }
}

void WantedLevelManager::Update() {
  if (currentWantedLevel < 0) return;
  if (counter < coolDownTimer) counter += Time::deltaTime();
  if (counter < coolDownTimer) return;
  counter = 0;
  const int L = currentWantedLevel;
  if (L == 0) return;
  if (L > static_cast<int>(wantedLevelData.size())) {
    currentWantedLevel = topLevel();  // a level set past the table by hand
    ShowStars(currentWantedLevel);
    return;
  }
  const WantedLevelData& left = wantedLevelData[static_cast<size_t>(L - 1)];
  coolDownTimer = static_cast<float>(left.coolDownTime);
  currentWantedLevel = L - 1;
  ShowStars(L - 1);
  left.OnLevelDropped.Invoke();
}

const WantedLevelData* WantedLevelManager::CurrentRow() const {
  const int L = currentWantedLevel;
  if (L <= 0 || L > static_cast<int>(wantedLevelData.size())) return nullptr;
  return &wantedLevelData[static_cast<size_t>(L - 1)];
}

Routine WantedLevelManager::Generate() {
  // Counted by hand rather than by a guard object in the frame: a routine stopped with its
  // component must not write into it.
  ++routines_;
  if (currentNumberOfCopNpcsInScene < maxCopNpcsInScene) {
    while (true) {
      const WantedLevelData* row = CurrentRow();
      if (!row) {  // the level fell to 0: the routine ends without restarting
        --routines_;
        co_return;
      }
      if (currentNumberOfCopNpcsInScene >= row->numberOfCopNpcs) break;
      if (!GenerateNPC()) break;  // no cop template: nothing can be spawned, leave the loop
      co_await WaitForSeconds{copGenerationWaitTime};
    }
  }
  if (currentNumberOfCopVehiclesInScene < maxCopVehiclesInScene) {
    while (true) {
      const WantedLevelData* row = CurrentRow();
      if (!row) {
        --routines_;
        co_return;
      }
      if (currentNumberOfCopVehiclesInScene >= row->numberOfCopVehicles) break;
      if (!GenerateVehicle()) break;
      co_await WaitForSeconds{copGenerationWaitTime};
    }
  }
  co_await WaitForSeconds{kPassWait};
  --routines_;
  StartRoutine(Generate());
}

bool WantedLevelManager::GenerateNPC() {
  if (copNpc.empty()) return false;
  const TemplateRef& ref = copNpc[static_cast<size_t>(Random::Range(0, static_cast<int>(copNpc.size()) - 1))];
  auto t = ref.get();
  if (!t) return false;
  if (!playerTransform)
    if (Transform* p = TaggedPlayer::FindTransform()) playerTransform = p;
  if (!cameraTransform)
    if (Camera* cam = Camera::main()) cameraTransform = &cam->entity().transform();
  Vector3 at{0, 0, 0};
  if (Transform* p = playerTransform.get()) {
    const Vector3 back = cameraTransform ? cameraTransform->forward() * kCopBehind : p->forward() * kCopBehind;
    at = p->position() - back + Vector3::up * kCopAbove;
  }
  Entity* cop = World::Current().Instantiate(*t, at, Quaternion::identity);
  if (!cop) return false;
  if (Component* behaviour = FindByTypeName(*cop, "AIBehaviour")) SetField(*behaviour, "agentCurrentState", Json(kInsane));
  if (auto* dv = cop->GetComponent<DriveVehicle>()) dv->SetEnabled(false);
  MarkCounted(*cop);
  currentNumberOfCopNpcsInScene += 1;
  return true;
}

bool WantedLevelManager::GenerateVehicle() {
  if (copVehicles.empty()) return false;
  const TemplateRef& ref = copVehicles[static_cast<size_t>(Random::Range(0, static_cast<int>(copVehicles.size()) - 1))];
  auto t = ref.get();
  if (!t) return false;
  Entity* car = World::Current().Instantiate(*t);
  if (!car) return false;
  // A car with its own pursuit places itself; the others start at a hidden node.
  if (!car->GetComponent<ICopRoute>()) {
    Transform* p = playerTransform.get();
    if (!cameraTransform)
      if (Camera* cam = Camera::main()) cameraTransform = &cam->entity().transform();
    if (p) {
      const Vector3 eye = cameraTransform ? cameraTransform->position() : p->position() + Vector3::up * 2.0f;
      if (!PlaceAtHiddenNode(*car, p->position(), eye))
        Log::Warning("WantedLevelManager: no hidden way node for a cop car; it stays at its template pose");
    }
  }
  MarkCounted(*car);
  currentNumberOfCopVehiclesInScene += 1;
  return true;
}

void WantedLevelManager::ReleaseCopNpc() { currentNumberOfCopNpcsInScene = std::max(0, currentNumberOfCopNpcsInScene - 1); }

void WantedLevelManager::ReleaseCopVehicle() {
  currentNumberOfCopVehiclesInScene = std::max(0, currentNumberOfCopVehiclesInScene - 1);
}

}  // namespace game
