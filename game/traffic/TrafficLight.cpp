#include "game/traffic/TrafficLight.h"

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

void TrafficLight::Update() {
  Transform* node = currentNode.get();
  Transform* player = TrafficPlayer::Get();
  if (!node || !player || Vector3::Distance(player->position(), node->position()) > kShowDistance) {
    Show(false, false, false);
    return;
  }
  Node* n = nodeComponent.get();
  if (!n) return;
  switch (n->trafficMode) {
    case TrafficMode::Go: Show(false, false, true); break;
    case TrafficMode::Wait: Show(false, true, false); break;
    case TrafficMode::Stop: Show(true, false, false); break;
    default: break;
  }
}

}  // namespace game
