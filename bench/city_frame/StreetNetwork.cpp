/*
 * Turns a JSON street graph into index-based tables and answers lane and routing questions from
 * them. Load replaces the file's ids by vector positions, and the other methods index with these
 * unchecked, so a successful Load has to come first. A place is given by a path, a node index
 * counted along the direction of travel, and a direction flag. Random picks draw from the engine's
 * Random and depend on its state.
 */
#include "StreetNetwork.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>

#include "engine/core/Random.h"
#include "engine/core/Reflection.h"

namespace bench {

using namespace engine;

// The order of the passes matters: paths refer to nodes and junctions, and ways refer to paths, so
// each id map is complete before it is looked up. An unknown id or a missing required field throws
// and ends in the catch below.
bool StreetNetwork::Load(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file + ": cannot read the street graph (build the tree: the citygen_output target writes it)";
    return false;
  }
  try {
    const Json doc = Json::parse(in);
    std::unordered_map<int, int> nodeIndex, pathIndex, junctionIndex;
    for (const Json& n : doc.at("nodes")) {
      const Json& p = n.at("position");
      nodeIndex[n.at("id").get<int>()] = static_cast<int>(nodes_.size());
      nodes_.push_back({Vector3{p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>()},
                        n.value("widthDistance", 0.0f), n.value("name", std::string())});
    }
    // The right side is evaluated before the new key is inserted, so the first junction gets index
    // 0.
    for (const Json& j : doc.at("junctions")) junctionIndex[j.at("id").get<int>()] = static_cast<int>(junctionIndex.size());
    for (const Json& p : doc.at("paths")) {
      Path path;
      path.name = p.value("name", std::string());
      for (const Json& id : p.at("nodes")) path.nodes.push_back(nodeIndex.at(id.get<int>()));
      path.from = junctionIndex.at(p.at("from").get<int>());
      path.to = junctionIndex.at(p.at("to").get<int>());
      path.oneWay = p.value("oneWay", false);
      pathIndex[p.at("id").get<int>()] = static_cast<int>(paths_.size());
      paths_.push_back(std::move(path));
    }
    junctionWays_.resize(junctionIndex.size());
    for (const Json& j : doc.at("junctions")) {
      auto& ways = junctionWays_[static_cast<size_t>(junctionIndex.at(j.at("id").get<int>()))];
      for (const Json& w : j.at("ways"))
        ways.push_back({pathIndex.at(w.at("path").get<int>()), w.at("end").get<std::string>() == "first",
                        w.value("outgoing", false)});
    }
  } catch (const std::exception& e) {
    error = file + ": " + e.what();
    // Drops what was read before the error, so that empty() is true after a failed parse.
    nodes_.clear();
    paths_.clear();
    junctionWays_.clear();
    return false;
  }
  return true;
}

// Travelling backward mirrors the index: on a path of 5 nodes, index 0 is node 4 and index 4 is
// node 0.
Vector3 StreetNetwork::LanePoint(int path, int index, bool forward) const {
  const Path& p = paths_[static_cast<size_t>(path)];
  const int n = static_cast<int>(p.nodes.size());
  auto node = [&](int i) -> const Node& {
    const int k = forward ? i : n - 1 - i;
    return nodes_[static_cast<size_t>(p.nodes[static_cast<size_t>(std::clamp(k, 0, n - 1))])];
  };
  const Node& here = node(index);
  // Direction of travel at this node: towards the next node, or from the previous one at the end.
  Vector3 dir = index + 1 < n ? node(index + 1).position - here.position : here.position - node(index - 1).position;
  // Flattened so that a slope neither tilts nor shortens the sideways offset.
  dir.y = 0;
  dir = dir.normalized();
  const Vector3 right = Vector3::Cross(Vector3::up, dir);
  // Two-way paths: the outermost lane on the right. One-way paths: the middle of the road.
  return here.position + (p.oneWay ? Vector3::zero : right * here.widthDistance);
}

std::string StreetNetwork::NodeEntityPath(int path, int index, bool forward) const {
  const Path& p = paths_[static_cast<size_t>(path)];
  const int n = static_cast<int>(p.nodes.size());
  // Mirrors the index as LanePoint does, so the name and the lane point belong to the same node.
  const int k = std::clamp(forward ? index : n - 1 - index, 0, n - 1);
  return "WayNetwork/Paths/" + p.name + "/" + nodes_[static_cast<size_t>(p.nodes[static_cast<size_t>(k)])].name;
}

// Needs at least one loaded path. Paths with fewer than two nodes have no segment to stand on,
// hence the repeated draws.
StreetSpot StreetNetwork::RandomSpot() const {
  StreetSpot s;
  for (int attempt = 0; attempt < 100; ++attempt) {
    s.path = Random::Range(0, static_cast<int>(paths_.size()) - 1);
    if (NodeCount(s.path) >= 2) break;
  }
  const Path& p = paths_[static_cast<size_t>(s.path)];
  s.forward = p.oneWay || Random::value() < 0.5f;
  // The upper bound leaves room for the segment's end node: 5 nodes give segments 0 to 3.
  s.segment = Random::Range(0, NodeCount(s.path) - 2);
  const Vector3 a = LanePoint(s.path, s.segment, s.forward), b = LanePoint(s.path, s.segment + 1, s.forward);
  // Keeps clear of the nodes: on a 10 m segment the spot lies 2 to 8 m along.
  s.position = Vector3::Lerp(a, b, Random::Range(0.2f, 0.8f));
  const Vector3 d = b - a;
  // Yaw is measured from +z, so a lane running towards +x gives 90 degrees.
  s.rotation = Quaternion::Euler(0, std::atan2(d.x, d.z) * Mathf::Rad2Deg, 0);
  return s;
}

bool StreetNetwork::NextPath(int& path, bool& forward) const {
  const Path& p = paths_[static_cast<size_t>(path)];
  const int junction = forward ? p.to : p.from;
  std::vector<std::pair<int, bool>> options;
  for (const Way& w : junctionWays_[static_cast<size_t>(junction)]) {
    if (!w.outgoing) continue;
    const bool fwd = w.first;  // leaving along a path that starts here runs in node order
    // Leaving from a path's last node means driving against its node order, which a one-way path
    // forbids.
    if (!fwd && paths_[static_cast<size_t>(w.path)].oneWay) continue;
    options.emplace_back(w.path, fwd);
  }
  // Straight back only when there is nothing else.
  std::vector<std::pair<int, bool>> notBack;
  for (const auto& o : options)
    if (o.first != path) notBack.push_back(o);
  const auto& pool = notBack.empty() ? options : notBack;
  // At a dead end `path` and `forward` keep their values.
  if (pool.empty()) return false;
  const auto& pick = pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size()) - 1))];
  path = pick.first;
  forward = pick.second;
  return true;
}

}  // namespace bench
