#include "game/traffic/TrafficLight.h"

#include <cmath>

#include "game/core/PlayerTravelWatch.h"
#include "game/traffic/Node.h"
#include "game/traffic/TrafficPlayer.h"

namespace game {

using namespace engine;

void TrafficLight::Reflect(TypeBuilder<TrafficLight>& t) {
  t.field("currentNode", &TrafficLight::currentNode)
      .field("redLight", &TrafficLight::redLight)
      .field("yellowLight", &TrafficLight::yellowLight)
      .field("greenLight", &TrafficLight::greenLight);
}

void TrafficLight::Start() {
  nodeComponent = currentNode ? currentNode->entity().GetComponent<Node>() : nullptr;
}

void TrafficLight::Show(bool red, bool yellow, bool green) {
  if (Entity* e = redLight.get(); e && e->activeSelf() != red) e->SetActive(red);
  if (Entity* e = yellowLight.get(); e && e->activeSelf() != yellow) e->SetActive(yellow);
  if (Entity* e = greenLight.get(); e && e->activeSelf() != green) e->SetActive(green);
}

void TrafficLight::SleepWhileDark(float distance) {
  const double margin = static_cast<double>(distance - kShowDistance) - kWakeSlack;
  if (margin > 0) PlayerTravelWatch::Get().SleepFor(*this, margin);
}

void TrafficLight::Update() {
  // The lamps are switched when what they show changes (a new phase, the player coming within
  // or leaving the 200 m): the other frames only compare.
  Transform* node = currentNode.get();
  Transform* player = TrafficPlayer::Get();
  int want = 0;
  const float sqr = node && player ? (player->position() - node->position()).sqrMagnitude() : 0;
  if (node && player && sqr <= kShowDistance * kShowDistance) {
    const Node* n = nodeComponent.get();
    if (!n) return;
    switch (n->trafficMode) {
      case TrafficMode::Go:
      case TrafficMode::Wait:
      case TrafficMode::Stop: want = 1 + static_cast<int>(n->trafficMode); break;
      default: return;  // any other value leaves the lamps as they are
    }
  }
  if (want == shown_) {
    // Dark and beyond the lamps' reach: nothing can change until the player could have come
    // within it (lit lights follow their node's phase every frame).
    if (want == 0 && node && player) SleepWhileDark(std::sqrt(sqr));
    return;
  }
  shown_ = want;
  if (want == 0) {
    Show(false, false, false);
    if (node && player) SleepWhileDark(std::sqrt(sqr));
    return;
  }
  switch (static_cast<TrafficMode>(want - 1)) {
    case TrafficMode::Go: Show(false, false, true); break;
    case TrafficMode::Wait: Show(false, true, false); break;
    default: Show(true, false, false); break;
  }
}

}  // namespace game
