#pragma once
// Plans the route a cop car drives to the player. It is not a shortest-path search: from the way
// node nearest to the target that the target can see, it walks the way network outwards for
// `pathLength` steps, following node links in one direction and taking a random way out of each
// junction, and returns the nodes and junctions visited, nearest first. The cop car starts at the
// far end and drives the list back towards its first entry. One per city scene; cop cars find it
// by type (Find()).
//
// The walk never stalls the game: the area search doubles its radius a bounded number of times,
// a junction whose only set way is the one the walk came by ends the walk, and an unset link ends
// it too; in each case the route gathered so far is returned (possibly empty).

#include <vector>

#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"

namespace game {

class PathFinding : public engine::Component {
 public:
  static constexpr float kFallbackRadius = 1;        // m, first search radius when nodeDetectionRadius ≤ 0
  static constexpr int kMaxDoublings = 16;           // doublings of the search radius before giving up
  static constexpr float kMaxSearchRadius = 8192;    // m, no search goes beyond this radius
  static constexpr float kEyeForward = 2;            // m ahead of the target the line of sight starts
  static constexpr float kEyeUp = 1.5f;              // m above the target the line of sight starts

  float nodeDetectionRadius = 30;  // m, first search radius around the target
  int pathLength = 12;             // walking steps (node steps and junction steps)
  engine::LayerMask nodeLayer;     // layers of the way nodes' colliders (default none: set "Node")

  /// The nearest way node (or junction) collider on `nodeLayer` that can be seen from `_from`'s
  /// eye point, or null when there is none within the bounded search.
  engine::Transform* FindNode(engine::Transform* _from);
  /// The route from the node nearest `_target` outwards: `_otherSide` true starts along the
  /// nodes' `nextNode` links, false along `previousNode`. Empty when no node is found.
  std::vector<engine::Ref<engine::Transform>> GetPathNodes(engine::Transform* _target, bool _otherSide);

  /// The scene's path search, or null.
  static PathFinding* Find();

  /// The radius of the last search and the start node of the last route.
  float searchRadius() const { return radius; }
  engine::Transform* startNode() const { return nearestNode.get(); }

  static void Reflect(engine::TypeBuilder<PathFinding>& t);

 private:
  float radius = 0;                          // m, search radius of the last search
  engine::Ref<engine::Transform> nearestNode;  // start node of the last route
};

}  // namespace game
