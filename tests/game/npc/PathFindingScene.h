#pragma once
// Way networks for the route search: the traffic tests' paths and junctions, with every node
// (and junction) given the trigger box on the layer "Node" that the city's way points carry, and
// a PathFinding that searches that layer.

#include <string>
#include <vector>

#include "../traffic/WayNetworkBuilder.h"
#include "../vehicles/CarFixture.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "game/npc/PathFinding.h"

namespace game::test {

/// A trigger box on the "Node" layer, as the city generator gives its way points.
inline void MakeFindable(engine::Entity& e) {
  e.SetLayer(engine::LayerMask::NameToLayer("Node"));
  e.AddComponent<engine::BoxCollider>()->isTrigger = true;
}
inline void MakeFindable(const BuiltPath& p) {
  for (engine::Entity* n : p.nodes) MakeFindable(*n);
}

inline PathFinding* MakePathFinding(engine::test::SceneFixture& f, float radius = 30, int steps = 8) {
  auto* pf = f.Create("PathFinding")->AddComponent<PathFinding>();
  pf->nodeDetectionRadius = radius;
  pf->pathLength = steps;
  pf->nodeLayer = engine::LayerMask::GetMask({"Node"});
  return pf;
}

/// Log lines of `level` since the fixture was made.
inline int LogLines(engine::LogLevel level, const std::string& needle = "") {
  int n = 0;
  for (const auto& l : engine::Log::Lines())
    if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

/// Two entries a car can drive between directly: a node and its previous or next link, or a
/// junction and one of its ways.
inline bool Linked(const engine::Transform* a, const engine::Transform* b) {
  auto one = [](const engine::Transform* x, const engine::Transform* y) {
    if (const Node* n = x->entity().GetComponent<Node>())
      if (n->nextNode.get() == y || n->previousNode.get() == y) return true;
    if (const WaysControl* j = x->entity().GetComponent<WaysControl>())
      for (int k = 1; k <= 4; ++k)
        if (j->Way(k) == y) return true;
    return false;
  };
  return a && b && (one(a, b) || one(b, a));
}

}  // namespace game::test
