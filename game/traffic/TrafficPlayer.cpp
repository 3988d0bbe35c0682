#include "game/traffic/TrafficPlayer.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace game {

using namespace engine;

namespace {
struct State {
  Ref<Transform> registered;
  Ref<Entity> tagged;         // the "Player" entity found last
  double nextSearch = -1e9;   // unscaled time of the next search when none is known
  const World* world = nullptr;  // the world searched last (a new one is searched at once)
  double lastAsked = 0;          // unscaled time of the last question (time going back: a new world)
};
State& S() {
  static State s;
  return s;
}
}  // namespace

Transform* TrafficPlayer::Get() {
  State& s = S();
  if (Transform* t = s.registered.get()) return t;
  // Every light and car asks every frame: the tagged entity is looked up once and kept while
  // it lives, and a missing one is searched for at most once a second.
  Entity* e = s.tagged.get();
  if (e && e->activeInHierarchy() && e->CompareTag("Player")) return &e->transform();
  const double now = Time::unscaledTime();
  World* w = World::TryCurrent();
  const bool newWorld = w != s.world || now < s.lastAsked;
  s.lastAsked = now;
  if (e || s.tagged.destroyed() || now >= s.nextSearch || newWorld) {
    s.tagged = w ? w->FindWithTag("Player") : nullptr;
    s.nextSearch = now + 1.0;
    s.world = w;
  }
  e = s.tagged.get();
  return e ? &e->transform() : nullptr;
}

void TrafficPlayer::Set(Transform* player) { S().registered = player; }

}  // namespace game
