/*
 * Sets up a junction's way nodes and drives their lights. Awake writes the lane rules early enough
 * for VehiclePath::Start to copy them along each path, and Start caches the Node of each slot.
 * Update then runs the green timer, followed by the wait timer, and TrafficController turns the
 * timers and the phase number into node states. TrafficWaitTimer doubles as the phase flag: a
 * value equal to kAmberTime means green.
 */
#include "game/traffic/WaysControl.h"

#include <algorithm>

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "game/traffic/Node.h"
#include "game/traffic/TrafficPlayer.h"

namespace game {

using namespace engine;

void WaysControl::Reflect(TypeBuilder<WaysControl>& t) {
  t.field("ways", &WaysControl::ways)
      .field("TCActive", &WaysControl::TCActive)
      .field("TrafficNumber", &WaysControl::TrafficNumber)
      .field("trafficNumbers", &WaysControl::trafficNumbers)
      .field("TrafficTime", &WaysControl::TrafficTime)
      .field("TrafficWays", &WaysControl::TrafficWays)
      .field("way1", &WaysControl::way1)
      .field("way2", &WaysControl::way2)
      .field("way3", &WaysControl::way3)
      .field("way4", &WaysControl::way4)
      .field("way1Mode", &WaysControl::way1Mode)
      .field("way2Mode", &WaysControl::way2Mode)
      .field("way3Mode", &WaysControl::way3Mode)
      .field("way4Mode", &WaysControl::way4Mode)
      .field("trafficMode", &WaysControl::trafficMode)
      .field("TrafficTimer", &WaysControl::TrafficTimer)
      .field("TrafficWaitTimer", &WaysControl::TrafficWaitTimer)
      .field("stopDistance", &WaysControl::stopDistance);
}

Transform* WaysControl::Way(int k) const {
  switch (k) {
    case 1: return way1.get();
    case 2: return way2.get();
    case 3: return way3.get();
    case 4: return way4.get();
    default: return nullptr;
  }
}

int WaysControl::WayModeOf(int k) const {
  switch (k) {
    case 1: return way1Mode;
    case 2: return way2Mode;
    case 3: return way3Mode;
    case 4: return way4Mode;
    default: return 0;
  }
}

void WaysControl::Awake() {
  for (int k = 1; k <= 4; ++k) {
    Transform* w = Way(k);
    // Slots above `ways` keep the mode their node already has; Start caches nodes without this
    // limit.
    if (!w || ways < k) continue;
    if (Node* n = w->entity().GetComponent<Node>()) n->mode = WayModeOf(k) == 1 ? "TwoWay" : "OnWay";
  }
}

void WaysControl::Start() {
  for (int k = 1; k <= 4; ++k) {
    Transform* w = Way(k);
    waysConnected[static_cast<size_t>(k - 1)] = w ? w->entity().GetComponent<Node>() : nullptr;
  }
  TrafficWaitTimer = kAmberTime;
  if (TCActive) {
    TrafficTimer = TrafficTime;
    TrafficController();
  }
}

void WaysControl::TrafficController() {
  // The label list bounds the ways looked at, but never beyond the four slots.
  const size_t wayCount = std::min<size_t>(trafficMode.size(), waysConnected.size());
  for (size_t i = 0; i < trafficNumbers.size(); ++i) {
    for (size_t k = 0; k < wayCount; ++k) {
      // Bit k stands for slot k + 1, so a phase value of 5 (binary 101) covers way 1 and way 3.
      if (!(trafficNumbers[i] & (1 << k))) continue;
      Node* n = waysConnected[k].get();
      if (!n) continue;
      // Exact float comparison works because the timer is assigned from this same constant and
      // changes only once the green time has run out.
      if (TrafficWaitTimer == kAmberTime)
        n->trafficMode = static_cast<int>(i) == TrafficNumber - 1 ? TrafficMode::Go : TrafficMode::Stop;
      else
        n->trafficMode = TrafficMode::Wait;
      n->trafficNode = true;
    }
  }
}

void WaysControl::Update() {
  if (!TCActive) return;
  Transform* player = TrafficPlayer::Get();
  // Returning here skips TrafficController as well, so the nodes keep their last written state
  // while the cycle is frozen.
  if (!player || Vector3::Distance(player->position(), transform().position()) > kCycleDistance) return;
  const float dt = Time::deltaTime();
  // MoveTowards stops at its target without overshooting, which makes the tests against exactly 0
  // reliable.
  TrafficTimer = Mathf::MoveTowards(TrafficTimer, 0, dt);
  if (TrafficTimer == 0) {
    TrafficWaitTimer = Mathf::MoveTowards(TrafficWaitTimer, 0, dt);
    if (TrafficWaitTimer == 0) {
      // Wraps before the increment to keep the phase 1-based: with TrafficWays at 2 the sequence
      // is 1, 2, 1, 2.
      if (TrafficNumber >= TrafficWays) TrafficNumber = 0;
      TrafficNumber += 1;
      TrafficTimer = TrafficTime;
      TrafficWaitTimer = kAmberTime;
    }
  }
  TrafficController();
}

}  // namespace game
