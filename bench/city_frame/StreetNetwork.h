#pragma once
// The generated street graph (content/generated/city-graph.json) as plain data for the
// benchmarks: lane spots to put cars on, and a route from one lane point to the next for the
// stand-in drivers. Cars keep right of the node line on two-way paths.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace bench {

struct StreetSpot {
  engine::Vector3 position;     // on the lane, at road height
  engine::Quaternion rotation;  // facing along the traffic
  int path = -1;                // path index
  int segment = 0;              // node index along the direction of travel
  bool forward = true;          // travelling in the path's node order
};

class StreetNetwork {
 public:
  /// Reads the graph. False with `error` set when the file is missing or malformed.
  bool Load(const std::string& file, std::string& error);
  bool empty() const { return paths_.empty(); }

  /// A random lane point between two nodes of a random path (engine Random draws).
  StreetSpot RandomSpot() const;
  /// The lane point of the `index`-th node along a path in the direction of travel.
  engine::Vector3 LanePoint(int path, int index, bool forward) const;
  int NodeCount(int path) const { return static_cast<int>(paths_[static_cast<size_t>(path)].nodes.size()); }
  /// The scene path of the way node at `index` along a path in the direction of travel
  /// ("WayNetwork/Paths/Path-12/3").
  std::string NodeEntityPath(int path, int index, bool forward) const;
  /// After the last node of a path: a random path leaving the junction it reached (not straight
  /// back when there is another way). Writes the new path and direction; false at a dead end.
  bool NextPath(int& path, bool& forward) const;

 private:
  struct Node {
    engine::Vector3 position;
    float widthDistance = 0;
    std::string name;  // the node entity's name under its path
  };
  struct Way {
    int path = -1;
    bool first = true;  // the path starts at this junction
    bool outgoing = false;
  };
  struct Path {
    std::string name;
    std::vector<int> nodes;
    int from = -1, to = -1;
    bool oneWay = false;
  };
  std::vector<Node> nodes_;
  std::vector<Path> paths_;
  std::vector<std::vector<Way>> junctionWays_;
};

}  // namespace bench
