#pragma once
// A way point of the road network: one child of a path, linked to its previous and next node
// (or to the junction at either end of the path). Carries the lane width, the lane rule and the
// light state that the junction writes for the cars arriving here.

#include <string>

#include "engine/core/Reflect.h"
#include "game/traffic/TrafficMode.h"

namespace game {

class Node : public engine::Component {
 public:
  engine::Ref<engine::Transform> previousNode;  // previous node, or the junction at the path's start
  engine::Ref<engine::Transform> nextNode;      // next node, or the junction at the path's end
  float widthDistance = 5;                      // m, lane width at this node
  engine::Color nodeColor = engine::Color::green;  // editor display colour
  TrafficMode trafficMode = TrafficMode::Go;    // light state for cars arriving here (junction writes it)
  std::string nodeState;                        // "NextPoint" (next is a junction) or "PreviousPoint"
  std::string mode = "OneWay";                  // "OneWay", "TwoWay" or "OnWay"
  std::string parentPath;                       // name of the path entity, for error messages
  bool firistNode = false;                      // first node of its path
  bool lastNode = false;                        // last node of its path
  bool trafficNode = false;                     // a way of a junction that runs lights (junction sets it)

  /// The node entity's name read as its index in the path ("1", "2", ...). A name that is not
  /// a number counts as 1, with one warning per node.
  int PathIndex() const;

  static void Reflect(engine::TypeBuilder<Node>& t);

 protected:
  void Awake() override;

 private:
  mutable bool badNameReported_ = false;
};

}  // namespace game
