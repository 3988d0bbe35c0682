#include "game/core/PlayerTravelWatch.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/traffic/TrafficPlayer.h"

namespace game {

using namespace engine;

PlayerTravelWatch& PlayerTravelWatch::Get() { return World::Current().GetOrAddSystem<PlayerTravelWatch>(); }

void PlayerTravelWatch::Measure() {
  // Inside a physics step the game time is the step's, which may lie a little before the last
  // frame's: the clock only moves forwards.
  time_ = std::max(time_, Time::time());
  Transform* player = TrafficPlayer::Get();
  if (!player) return;  // the next player found counts from the last position seen
  const Vector3 p = player->position();
  if (hasLast_) path_ += static_cast<double>(Vector3::Distance(p, last_));
  last_ = p;
  hasLast_ = true;
}

double PlayerTravelWatch::travelled() {
  Measure();
  return path_;
}

double PlayerTravelWatch::Clock(const Queue& q) const { return path_ + static_cast<double>(q.selfSpeed) * time_; }

void PlayerTravelWatch::SleepFor(Component& c, double metres, float selfSpeed) {
  Measure();
  auto it = std::find_if(queues_.begin(), queues_.end(), [&](const Queue& q) { return q.selfSpeed == selfSpeed; });
  if (it == queues_.end()) {
    queues_.push_back(Queue{selfSpeed, {}});
    it = queues_.end() - 1;
  }
  it->queue.SuspendUntil(c, Clock(*it) + metres);
}

void PlayerTravelWatch::BeforePass() {
  if (queues_.empty()) return;
  Measure();
  for (Queue& q : queues_) {
    const double now = Clock(q);
    if (q.queue.nextMark() <= now) q.queue.Advance(now);
  }
}

}  // namespace game
