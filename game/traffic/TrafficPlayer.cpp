#include "game/traffic/TrafficPlayer.h"

#include "engine/core/World.h"

namespace game {

using namespace engine;

namespace {
Ref<Transform>& Registered() {
  static Ref<Transform> player;
  return player;
}
}  // namespace

Transform* TrafficPlayer::Get() {
  if (Transform* t = Registered().get()) return t;
  World* w = World::TryCurrent();
  if (!w) return nullptr;
  Entity* e = w->FindWithTag("Player");
  return e ? &e->transform() : nullptr;
}

void TrafficPlayer::Set(Transform* player) { Registered() = player; }

}  // namespace game
