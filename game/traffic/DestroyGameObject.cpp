#include "game/traffic/DestroyGameObject.h"

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/core/PlayerTravelWatch.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/TrafficPlayer.h"

namespace game {

using namespace engine;

void DestroyGameObject::Reflect(TypeBuilder<DestroyGameObject>& t) {
  t.field("clearDistance", &DestroyGameObject::clearDistance)
      .field("human", &DestroyGameObject::human)
      .field("vehicle", &DestroyGameObject::vehicle)
      .field("cop", &DestroyGameObject::cop)
      .field("counted", &DestroyGameObject::counted)
      .field("farGraceTime", &DestroyGameObject::farGraceTime)
      .field("recedeMargin", &DestroyGameObject::recedeMargin);
}

bool DestroyGameObject::CountOut() {
  if (!counted) return false;
  counted = false;
  if (cop) {
    if (WantedLevelManager* w = WantedLevelManager::Find()) {
      if (human) w->ReleaseCopNpc();
      if (vehicle) w->ReleaseCopVehicle();
    }
    return true;
  }
  AIContoller* m = AIContoller::Manager();
  if (!m) return true;
  if (human) m->ReleaseHuman();
  if (vehicle) m->ReleaseVehicle();
  return true;
}

void DestroyGameObject::Update() {
  if (entity().destroyPending()) return;
  Transform* player = TrafficPlayer::Get();
  if (!player) return;
  const float d = Vector3::Distance(transform().position(), player->position());
  if (d <= clearDistance) {
    wasNear_ = true;
    // Inside the radius nothing happens until the player and the entity together could have
    // covered the rest of the way out: sleep until then (the watch measures the player's path,
    // jumps included; the entity moves no faster than kMaxSelfSpeed).
    const double margin = static_cast<double>(clearDistance - d) - kWakeSlack;
    if (margin > 0) PlayerTravelWatch::Get().SleepFor(*this, margin, kMaxSelfSpeed);
    return;
  }
  if (!wasNear_) {
    farTime_ += Time::deltaTime();
    if (nearest_ < 0 || d < nearest_) nearest_ = d;
    if (farTime_ < farGraceTime && d <= nearest_ + recedeMargin) return;
  }
  World::Current().Destroy(&entity());
  CountOut();
}

void DestroyGameObject::OnDestroy() { CountOut(); }

}  // namespace game
