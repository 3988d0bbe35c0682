#pragma once
// A path of the way network: its children are the path's nodes, in order. Before the first
// frame every node takes the lane rule (`mode`) of the first node, which the junction at the
// path's start may just have set.

#include "engine/core/Reflect.h"

namespace game {

class Node;

class VehiclePath : public engine::Component {
 public:
  engine::Color pathColor = engine::Color::green;  // editor colour of the path's nodes

  static void Reflect(engine::TypeBuilder<VehiclePath>& t);

 protected:
  void Start() override;

 private:
  engine::Ref<Node> nodeComponent;           // the first node's Node
  engine::Ref<engine::Transform> firstNode;  // the first child
};

}  // namespace game
