/*
 * Checks a way node's links when it wakes, derives its state tag from what follows it, and reads
 * its place in the path from the entity's name.
 */
#include "game/traffic/Node.h"

#include <charconv>

#include "engine/core/Log.h"
#include "game/traffic/WaysControl.h"

namespace game {

using namespace engine;

void Node::Reflect(TypeBuilder<Node>& t) {
  t.field("previousNode", &Node::previousNode)
      .field("nextNode", &Node::nextNode)
      .field("widthDistance", &Node::widthDistance)
      .field("nodeColor", &Node::nodeColor)
      .field("trafficMode", &Node::trafficMode)
      .field("nodeState", &Node::nodeState)
      .field("mode", &Node::mode)
      .field("parentPath", &Node::parentPath)
      .field("firistNode", &Node::firistNode)
      .field("lastNode", &Node::lastNode)
      .field("trafficNode", &Node::trafficNode);
}

void Node::Awake() {
  if (!previousNode) Log::Error("previousNode is missing on : " + parentPath + " Node " + entity().name);
  if (Transform* next = nextNode.get()) {
    // Overwrites any authored nodeState; without a next node the authored value stays and only an
    // error is logged.
    nodeState = next->entity().GetComponent<WaysControl>() ? "NextPoint" : "PreviousPoint";
  } else {
    Log::Error("NextNode is missing on : " + parentPath + " Node " + entity().name);
  }
}

int Node::PathIndex() const {
  const std::string& name = entity().name;
  int value = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The whole name must be consumed: "12" gives 12, while "12a", an empty name or a number too
  // large for int falls through to 1.
  if (ec == std::errc() && end == name.data() + name.size()) return value;
  if (!badNameReported_) {
    badNameReported_ = true;
    Log::Warning("way node '" + name + "' of " + parentPath + " is not named by its index in the path; read as 1");
  }
  return 1;
}

}  // namespace game
