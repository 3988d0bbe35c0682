/*
 * Spreads the first child's Node mode over the path in Start, after WaysControl::Awake may have
 * set it; an empty path or a first child without a Node changes nothing.
 */
#include "game/traffic/VehiclePath.h"

#include "game/traffic/Node.h"

namespace game {

using namespace engine;

void VehiclePath::Reflect(TypeBuilder<VehiclePath>& t) { t.field("pathColor", &VehiclePath::pathColor); }

void VehiclePath::Start() {
  const auto& children = transform().children();
  if (children.empty()) return;
  firstNode = children.front();
  nodeComponent = firstNode->entity().GetComponent<Node>();
  if (!nodeComponent) return;
  for (Transform* child : children)
    if (Node* n = child->entity().GetComponent<Node>()) n->mode = nodeComponent->mode;
}

}  // namespace game
