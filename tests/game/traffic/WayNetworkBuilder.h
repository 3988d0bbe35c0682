#pragma once
// Small way networks built in code: paths of nodes named "1", "2", … linked both ways, and
// junctions listing the paths' end nodes as their ways.

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/traffic/Node.h"
#include "game/traffic/VehiclePath.h"
#include "game/traffic/WaysControl.h"

namespace game::test {

struct BuiltPath {
  engine::Entity* path = nullptr;
  std::vector<engine::Entity*> nodes;
  Node* node(size_t i) const { return nodes[i]->GetComponent<Node>(); }
  engine::Transform* first() const { return &nodes.front()->transform(); }
  engine::Transform* last() const { return &nodes.back()->transform(); }
};

/// A path named `name` with nodes at `points`; its ends link to `from` and `to` (junction
/// entities, or null). The nodes' components are created inactive and switched on together, so
/// their creation steps see every link.
inline BuiltPath MakePath(const std::string& name, const std::vector<engine::Vector3>& points, engine::Entity* from,
                          engine::Entity* to, float width = 5, const std::string& mode = "TwoWay") {
  engine::World& w = engine::World::Current();
  BuiltPath p;
  p.path = w.CreateEntity(name);
  p.path->SetActive(false);
  p.path->transform().SetPosition(points.front());
  p.path->AddComponent<VehiclePath>();
  for (size_t i = 0; i < points.size(); ++i) {
    engine::Entity* e = w.CreateEntity(std::to_string(i + 1));
    e->transform().SetParent(&p.path->transform(), false);
    e->transform().SetPosition(points[i]);
    Node* n = e->AddComponent<Node>();
    n->widthDistance = width;
    n->mode = mode;
    n->parentPath = name;
    n->firistNode = i == 0;
    n->lastNode = i + 1 == points.size();
    p.nodes.push_back(e);
  }
  for (size_t i = 0; i < points.size(); ++i) {
    Node* n = p.node(i);
    n->previousNode = i == 0 ? (from ? &from->transform() : nullptr) : &p.nodes[i - 1]->transform();
    n->nextNode = i + 1 == points.size() ? (to ? &to->transform() : nullptr) : &p.nodes[i + 1]->transform();
  }
  return p;
}

/// Points from `a` to `b` every `spacing` metres (both ends included).
inline std::vector<engine::Vector3> Line(engine::Vector3 a, engine::Vector3 b, float spacing) {
  const float len = engine::Vector3::Distance(a, b);
  const int n = std::max(1, static_cast<int>(len / spacing + 0.5f));
  std::vector<engine::Vector3> out;
  for (int i = 0; i <= n; ++i) out.push_back(engine::Vector3::Lerp(a, b, static_cast<float>(i) / static_cast<float>(n)));
  return out;
}

/// A junction entity (inactive until `Activate`) at `position`.
inline engine::Entity* MakeJunction(const std::string& name, engine::Vector3 position) {
  engine::Entity* e = engine::World::Current().CreateEntity(name);
  e->SetActive(false);
  e->transform().SetPosition(position);
  e->AddComponent<WaysControl>();
  return e;
}

/// Switches the built network on: junctions first (they set the ways' lane rules), then paths.
inline void Activate(const std::vector<engine::Entity*>& junctions, const std::vector<BuiltPath*>& paths) {
  for (engine::Entity* j : junctions) j->SetActive(true);
  for (BuiltPath* p : paths) p->path->SetActive(true);
}

}  // namespace game::test
