#pragma once
// The only place that knows the engine's component types. Each engine module's components are
// one family; a family is written only when it is switched on, and the generator switches on
// exactly the families whose types (and the fields written here) the engine has registered, so
// the scene always loads in the program it was generated for:
//
//   colliders   BoxCollider (static boxes, the water trigger), SphereCollider (way nodes)
//   renderers   MeshFilter + MeshRenderer with a colour material per kind
//   navigation  NavMeshSource: walkable ground area 1, buildings and poles area 0
//   wayNetwork  VehiclePath, Node, WaysControl, TrafficLight (the traffic issue)

#include <string>
#include <vector>

#include "tools/citygen/CityModel.h"

namespace citygen {

struct EmitOptions {
  bool colliders = false;
  bool renderers = false;
  bool navigation = false;
  bool wayNetwork = false;

  /// Every family whose types and fields the engine's type registry knows. `notes` gets one
  /// line per family left off and why (a missing type or field).
  static EmitOptions FromRegistry(std::vector<std::string>* notes = nullptr);
  /// "colliders,renderers,navigation,wayNetwork", "all" or "none"; false on an unknown name.
  static bool Parse(const std::string& list, EmitOptions& out, std::string* error);
  std::string ToString() const;
};

/// The component list of a static box.
Json BoxComponents(const Box& box, const EmitOptions& emit);
/// The components of a way node entity (a path's child), linked by file-local entity ids.
Json WayNodeComponents(const GraphNode& node, const std::string& pathName, int previousId, int nextId, bool last,
                       const EmitOptions& emit);
/// The components of a path entity.
Json WayPathComponents(const GraphPath& path, const EmitOptions& emit);
/// The components of a junction entity; `wayIds` are the entity ids of its way nodes, in slot order.
Json JunctionComponents(const GraphJunction& junction, const std::vector<int>& wayIds, const EmitOptions& emit);
/// The components of a traffic light showing node `nodeId`, with its lamp entity ids.
Json TrafficLightComponents(int nodeId, int redId, int yellowId, int greenId, const EmitOptions& emit);
/// The components of a lamp of a traffic light ("red", "yellow", "green").
Json LampComponents(const std::string& colour, const EmitOptions& emit);

}  // namespace citygen
