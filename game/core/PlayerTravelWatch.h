#pragma once
// Sleep for components whose work depends only on how far they are from the traffic's player
// (game/traffic/TrafficPlayer): a despawn check well inside its radius, a dark traffic light far
// beyond its lamps' reach. Such a component asks to sleep "until the distance could have
// changed by `metres`": the watch measures the player's path before every per-frame pass (every
// displacement counts, a teleport or a switch to another player transform by its full length)
// and wakes the component once the path, plus `selfSpeed` times the game time for a component
// that moves itself, has grown by that much. So no crossing of a radius is missed, however the
// player moves, as long as the component itself moves no faster than `selfSpeed`.

#include <utility>
#include <vector>

#include "engine/core/Vector3.h"
#include "engine/core/World.h"

namespace game {

class PlayerTravelWatch : public engine::EngineSystem {
 public:
  /// The watch of the current world (made on first use).
  static PlayerTravelWatch& Get();

  /// Suspends `c`'s per-frame hooks until the player's path plus `selfSpeed` (m/s) times the
  /// game time elapsed has grown by `metres` from now.
  void SleepFor(engine::Component& c, double metres, float selfSpeed = 0);

  /// Metres the player has moved since the watch began, measured now.
  double travelled();

  void BeforePass() override;

 private:
  struct Queue {
    float selfSpeed;
    engine::WakeQueue queue;
  };
  double Clock(const Queue& q) const;
  void Measure();

  std::vector<Queue> queues_;  // one per self speed
  double path_ = 0;            // m
  double time_ = 0;            // s, the latest game time seen (kept from going back inside a step)
  engine::Vector3 last_;
  bool hasLast_ = false;
};

}  // namespace game
