#pragma once
// The street graph of the city as plain data: junctions at every crossing of two street lines,
// one path per street segment between two junctions (its nodes in driving order), lanes, one-way
// flags, and traffic-light phases and lamp positions at the signalled junctions. Written to
// content/generated/city-graph.json; the way-network entities are built from the same data.

#include <string>
#include <vector>

#include "tools/citygen/CityDescription.h"

namespace citygen {

class CityGrid;

struct GraphNode {
  int id = 0;
  int path = 0;              // id of the path the node belongs to
  int index = 1;             // 1-based position in the path (the node's entity name)
  Vec3 position;
  double widthDistance = 5;  // m, lateral room the driver uses: outermost lane centre (two-way) or half road (one-way)
  std::string mode;          // "TwoWay" or "OnWay"
};

struct GraphWay {
  int slot = 1;               // 1..4, the junction's way number
  std::string direction;      // the arm's compass direction from the junction: "east", "north", "west", "south"
  int path = 0;
  int node = 0;               // the path's end node touching the junction
  bool atFirstNode = false;   // the path starts here (its node "1" is the way node)
  bool incoming = false;      // cars can arrive at the junction along this way
  bool outgoing = false;      // cars can leave the junction along this way
  bool twoWay = false;
};

struct TrafficLightSpot {
  int way = 1;     // slot of the way whose arriving cars it shows the light to
  int node = 0;    // that way's node
  Vec3 position;   // foot of the pole, on the pavement corner to the right of arriving cars
  double yaw = 0;  // degrees, the lamps face the arriving cars
};

struct GraphJunction {
  int id = 0;
  std::string name;  // "Junction <i>_<j>"
  int i = 0, j = 0;  // grid line indices
  Vec3 position;
  std::vector<GraphWay> ways;
  bool signalled = false;
  std::vector<int> phases;  // per green phase a bit set of ways (bit 0 = way 1): first along x, then along z
  double phaseTime = 0;     // s of green per phase
  std::vector<TrafficLightSpot> lights;
};

struct GraphPath {
  int id = 0;
  std::string name;         // "Path-<n>"
  std::string street;       // "X<i>" or "Z<j>": the street line
  std::string streetClass;
  int from = 0, to = 0;     // junction ids at the first and the last node
  bool oneWay = false;      // cars only drive from `from` to `to`
  int lanesForward = 1;     // lanes in node order
  int lanesBackward = 1;    // lanes against node order (0 when one-way)
  double laneWidth = 3.5;
  double roadWidth = 7;
  std::string mode;         // "TwoWay" or "OnWay"
  std::vector<int> nodes;   // node ids in order
};

class StreetGraph {
 public:
  std::vector<GraphNode> nodes;
  std::vector<GraphPath> paths;
  std::vector<GraphJunction> junctions;

  /// The document written to city-graph.json.
  Json ToJson() const;
  /// True when every junction can be driven to from every other, one-way streets respected.
  /// Otherwise false with `problem` naming a junction that cannot be reached or left.
  bool StronglyConnected(std::string* problem = nullptr) const;
  const GraphJunction& JunctionAt(int i, int j) const;

  int linesX = 0, linesZ = 0;
};

/// Builds the graph of a description's street grid.
StreetGraph BuildStreetGraph(const CityGrid& grid);

}  // namespace citygen
