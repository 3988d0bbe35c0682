/*
 * Builds the street graph from the grid in three passes, then offers a reachability test and a
 * JSON form of it. Junctions come first because paths read their positions; paths and their nodes
 * come next; the last pass gives each junction its ways, light phases and poles, which needs all
 * the paths to exist. Junction, path and node ids are indexes into their vectors, so elements must
 * not be reordered or removed afterwards. The finished graph is plain data that the two query
 * methods only read.
 */
#include "tools/citygen/StreetGraph.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "tools/citygen/CityGrid.h"
#include "tools/citygen/Rounding.h"

namespace citygen {
namespace {

// An arm's index in the table is also part of the `pathOf` key, and addPath writes those indexes
// as plain numbers (east 0, north 1, west 2, south 3), so the order cannot be changed in one place
// alone.
struct Arm {
  const char* direction;
  int di, dj;  // grid step to the neighbouring junction
};
// Way slots are numbered in this order among the arms a junction has.
const Arm kArms[4] = {{"east", 1, 0}, {"north", 0, 1}, {"west", -1, 0}, {"south", 0, -1}};

}  // namespace

// Junctions lie row by row: with 5 x lines, (2, 1) is index 7. Only the combined index is
// range-checked, so `i` must itself stay below `linesX`.
const GraphJunction& StreetGraph::JunctionAt(int i, int j) const { return junctions.at(static_cast<size_t>(j * linesX + i)); }

StreetGraph BuildStreetGraph(const CityGrid& grid) {
  const CityDescription& d = grid.description();
  StreetGraph g;
  g.linesX = grid.linesX();
  g.linesZ = grid.linesZ();
  // The z line must be the outer loop: it makes the id equal j * linesX + i, the formula that
  // `junctionId` and JunctionAt use.
  for (int j = 0; j < g.linesZ; ++j)
    for (int i = 0; i < g.linesX; ++i) {
      GraphJunction jn;
      jn.id = static_cast<int>(g.junctions.size());
      jn.name = "Junction " + std::to_string(i) + "_" + std::to_string(j);
      jn.i = i;
      jn.j = j;
      jn.position = Vec3{grid.LineX(i), kAsphaltTop, grid.LineZ(j)};
      g.junctions.push_back(jn);
    }
  auto junctionId = [&](int i, int j) { return j * g.linesX + i; };

  // Segment paths. pathOf[(junction, arm)] remembers which path leaves a junction along an arm.
  std::vector<int> pathOf(g.junctions.size() * 4, -1);
  // Adds one path for the segment, two-way or not, and appends its nodes; opposite traffic is only
  // a lane count on the same path.
  auto addPath = [&](bool alongX, int line, int k) {
    // alongX: a segment of z line `line` between x lines k and k + 1; else of x line `line`
    // between z lines k and k + 1. "Up" is towards the increasing coordinate.
    const StreetClass& c = alongX ? grid.ClassZ(line) : grid.ClassX(line);
    const int up = alongX ? grid.LanesUpZ(line) : grid.LanesUpX(line);
    const int down = alongX ? grid.LanesDownZ(line) : grid.LanesDownX(line);
    const int lo = alongX ? junctionId(k, line) : junctionId(line, k);
    const int hi = alongX ? junctionId(k + 1, line) : junctionId(line, k + 1);
    GraphPath p;
    p.id = static_cast<int>(g.paths.size());
    p.name = "Path-" + std::to_string(p.id + 1);
    p.street = (alongX ? "Z" : "X") + std::to_string(line);
    p.streetClass = c.name;
    p.oneWay = up == 0 || down == 0;
    const bool forwardUp = up > 0;  // one-way down streets are walked from the high end
    // Node order is thus a legal driving direction. With 0 lanes up and 2 down, the path runs from
    // `hi` to `lo` with 2 lanes forward and 0 backward.
    p.from = forwardUp ? lo : hi;
    p.to = forwardUp ? hi : lo;
    p.lanesForward = forwardUp ? up : down;
    p.lanesBackward = forwardUp ? down : up;
    p.laneWidth = c.laneWidth;
    p.roadWidth = c.roadWidth();
    p.mode = p.oneWay ? "OnWay" : "TwoWay";
    // For two-way streets this is the distance from the centre line to the outermost lane centre
    // on the side with more lanes: 2 lanes of 3.5 m give 7 - 1.75 = 5.25. A one-way street
    // measures from the middle of the whole road: 7 m wide gives 3.5 - 1.75 = 1.75.
    const double width = p.oneWay ? p.roadWidth / 2 - p.laneWidth / 2
                                  : std::max(p.lanesForward, p.lanesBackward) * p.laneWidth - p.laneWidth / 2;

    // Nodes from just past the crossing strips at `from` to just before those at `to`.
    const GraphJunction& a = g.junctions[static_cast<size_t>(p.from)];
    const GraphJunction& b = g.junctions[static_cast<size_t>(p.to)];
    // The width that matters is that of the road being crossed, so a path along x asks for the x
    // line at its end. The last metre keeps the node clear of the strip.
    const double crossA = (alongX ? grid.HalfRoadX(a.i) : grid.HalfRoadZ(a.j)) + kCrossingGap + kCrossingLength + 1;
    const double crossB = (alongX ? grid.HalfRoadX(b.i) : grid.HalfRoadZ(b.j)) + kCrossingGap + kCrossingLength + 1;
    const double dx = b.position.x - a.position.x, dz = b.position.z - a.position.z;
    const double len = std::sqrt(dx * dx + dz * dz);
    // Segments follow a grid axis, so one component is 1 or -1 and the other 0. Two lines at the
    // same coordinate would make `len` zero, so they must be distinct.
    const double ux = dx / len, uz = dz / len;
    const double s0 = crossA, s1 = len - crossB;
    // Rounding the gap count up keeps nodes no further apart than `nodeSpacing`: 70 m at a spacing
    // of 20 gives 4 gaps and 5 nodes, 17.5 m apart. The minimum of 2 gives both ends a node and
    // keeps n - 1 from being zero below.
    const int n = std::max(2, static_cast<int>(std::ceil((s1 - s0) / d.nodeSpacing)) + 1);
    for (int q = 0; q < n; ++q) {
      const double s = s0 + (s1 - s0) * q / (n - 1);
      GraphNode node;
      node.id = static_cast<int>(g.nodes.size());
      node.path = p.id;
      node.index = q + 1;
      node.position = Round(Vec3{a.position.x + ux * s, kAsphaltTop, a.position.z + uz * s});
      node.widthDistance = Round(width);
      node.mode = p.mode;
      p.nodes.push_back(node.id);
      g.nodes.push_back(node);
    }
    // Remember the path at both ends, under the arm that points along it.
    const int armLo = alongX ? 0 : 1, armHi = alongX ? 2 : 3;  // from lo the path goes east/north
    // The key is junction id * 4 + arm, so the west arm of junction 7 is entry 30. Entries still
    // at -1 afterwards are arms that point off the grid.
    pathOf[static_cast<size_t>(lo * 4 + armLo)] = p.id;
    pathOf[static_cast<size_t>(hi * 4 + armHi)] = p.id;
    g.paths.push_back(p);
  };
  // Segments along x come first, then those along z; this order fixes the path and node ids and
  // the "Path-<n>" names.
  for (int j = 0; j < g.linesZ; ++j)
    for (int i = 0; i + 1 < g.linesX; ++i) addPath(true, j, i);
  for (int i = 0; i < g.linesX; ++i)
    for (int j = 0; j + 1 < g.linesZ; ++j) addPath(false, i, j);

  for (GraphJunction& jn : g.junctions) {
    for (int a = 0; a < 4; ++a) {
      const int pid = pathOf[static_cast<size_t>(jn.id * 4 + a)];
      if (pid < 0) continue;
      const GraphPath& p = g.paths[static_cast<size_t>(pid)];
      GraphWay w;
      // Slots count only the arms that exist, so they are not arm indexes: a corner with just
      // north and west has north as way 1 and west as way 2.
      w.slot = static_cast<int>(jn.ways.size()) + 1;
      w.direction = kArms[a].direction;
      w.path = pid;
      w.atFirstNode = p.from == jn.id;
      // The way's node is the path end that touches this junction: the first node if the path
      // starts here, otherwise the last.
      w.node = w.atFirstNode ? p.nodes.front() : p.nodes.back();
      w.twoWay = !p.oneWay;
      w.incoming = w.twoWay || p.to == jn.id;
      w.outgoing = w.twoWay || p.from == jn.id;
      jn.ways.push_back(w);
    }
    const bool classSignalled = grid.ClassX(jn.i).signalled || grid.ClassZ(jn.j).signalled;
    // One signalled street is enough, but a corner with two ways gets no lights.
    jn.signalled = classSignalled && jn.ways.size() >= 3;
    if (!jn.signalled) continue;
    jn.phaseTime = d.signalTime;
    int alongX = 0, alongZ = 0;
    // A full crossing gives 5 (east, west) and 10 (north, south); with east, north and south only,
    // the slots close up and the phases are 1 and 6.
    for (const GraphWay& w : jn.ways) {
      const bool x = w.direction == std::string("east") || w.direction == std::string("west");
      (x ? alongX : alongZ) |= 1 << (w.slot - 1);
    }
    jn.phases = {alongX, alongZ};
    for (const GraphWay& w : jn.ways) {
      // Ways that cars can only leave by have nobody to show a light to, so they get no pole.
      if (!w.incoming) continue;
      // `direction` is a std::string, so this compares text; it was copied from the table, so the
      // search ends within it.
      int a = 0;
      while (kArms[a].direction != w.direction) ++a;
      // Cars arrive travelling against the arm's direction; the pole stands at the corner on
      // their right, just before the crossing road.
      const double tx = -kArms[a].di, tz = -kArms[a].dj;
      const double rx = tz, rz = -tx;  // right of travel (y up, z forward, x right)
      const bool armAlongX = kArms[a].di != 0;
      const double crossHalf = armAlongX ? grid.HalfRoadX(jn.i) : grid.HalfRoadZ(jn.j);
      const double ownHalf = armAlongX ? grid.HalfRoadZ(jn.j) : grid.HalfRoadX(jn.i);
      TrafficLightSpot s;
      s.way = w.slot;
      s.node = w.node;
      // For the east arm, cars drive west and their right is north: with half widths 7 (crossing
      // road) and 5 (own road) the pole stands 8 m east and 6 m north of the centre.
      s.position = Round(Vec3{jn.position.x - tx * (crossHalf + 1.0) + rx * (ownHalf + 1.0), kPavementTop,
                              jn.position.z - tz * (crossHalf + 1.0) + rz * (ownHalf + 1.0)});
      // Measured from north towards east: the east arm gives 90, the north arm 0, and the west arm
      // -90, which the next line turns into 270.
      s.yaw = Round(std::atan2(-tx, -tz) * 180.0 / 3.14159265358979323846);
      if (s.yaw < 0) s.yaw += 360;
      jn.lights.push_back(s);
    }
  }
  return g;
}

// Two searches from junction 0 are enough: if it reaches every junction and every junction reaches
// it, any two are joined by a route through it. An empty graph counts as connected, as it has no
// junction 0 to start from.
bool StreetGraph::StronglyConnected(std::string* problem) const {
  if (junctions.empty()) return true;
  // `back` holds each drivable link reversed, so a search over it finds the junctions that can
  // reach the start.
  std::vector<std::vector<int>> fwd(junctions.size()), back(junctions.size());
  for (const GraphPath& p : paths) {
    fwd[static_cast<size_t>(p.from)].push_back(p.to);
    back[static_cast<size_t>(p.to)].push_back(p.from);
    if (!p.oneWay) {
      fwd[static_cast<size_t>(p.to)].push_back(p.from);
      back[static_cast<size_t>(p.from)].push_back(p.to);
    }
  }
  auto reach = [&](const std::vector<std::vector<int>>& adj) {
    std::vector<bool> seen(adj.size(), false);
    std::queue<int> q;
    q.push(0);
    seen[0] = true;
    while (!q.empty()) {
      const int u = q.front();
      q.pop();
      for (int v : adj[static_cast<size_t>(u)])
        if (!seen[static_cast<size_t>(v)]) {
          // Marked when queued, not when taken out, so a junction enters the queue only once.
          seen[static_cast<size_t>(v)] = true;
          q.push(v);
        }
    }
    return seen;
  };
  const std::vector<bool> out = reach(fwd), in = reach(back);
  for (size_t k = 0; k < junctions.size(); ++k) {
    if (!out[k] || !in[k]) {
      // Reports the first failing junction only; if it fails both ways, the text says it cannot be
      // reached.
      if (problem)
        *problem = junctions[k].name + (out[k] ? " cannot reach " : " cannot be reached from ") + junctions[0].name;
      return false;
    }
  }
  return true;
}

Json StreetGraph::ToJson() const {
  Json doc;
  doc["comment"] = "Street graph of the city, generated by tools/citygen. Positions in metres (x east, y up, z north).";
  doc["junctionCount"] = junctions.size();
  doc["pathCount"] = paths.size();
  doc["nodeCount"] = nodes.size();
  Json js = Json::array();
  for (const GraphJunction& jn : junctions) {
    Json j;
    j["id"] = jn.id;
    j["name"] = jn.name;
    j["grid"] = {jn.i, jn.j};
    j["position"] = ToJson3(jn.position);
    Json ways = Json::array();
    for (const GraphWay& w : jn.ways)
      ways.push_back({{"way", w.slot}, {"direction", w.direction}, {"path", w.path}, {"node", w.node},
                      {"end", w.atFirstNode ? "first" : "last"}, {"incoming", w.incoming}, {"outgoing", w.outgoing},
                      {"twoWay", w.twoWay}});
    j["ways"] = std::move(ways);
    j["signalled"] = jn.signalled;
    // Phases, phase time and lights are left out without signals, so a reader must check
    // `signalled` first.
    if (jn.signalled) {
      j["phases"] = jn.phases;
      j["phaseTime"] = jn.phaseTime;
      Json lights = Json::array();
      for (const TrafficLightSpot& s : jn.lights)
        lights.push_back({{"way", s.way}, {"node", s.node}, {"position", ToJson3(s.position)}, {"yaw", s.yaw}});
      j["trafficLights"] = std::move(lights);
    }
    js.push_back(std::move(j));
  }
  doc["junctions"] = std::move(js);
  Json ps = Json::array();
  for (const GraphPath& p : paths)
    ps.push_back({{"id", p.id}, {"name", p.name}, {"street", p.street}, {"class", p.streetClass}, {"from", p.from},
                  {"to", p.to}, {"oneWay", p.oneWay}, {"mode", p.mode},
                  {"lanes", {{"forward", p.lanesForward}, {"backward", p.lanesBackward}}}, {"laneWidth", p.laneWidth},
                  {"roadWidth", p.roadWidth}, {"nodes", p.nodes}});
  doc["paths"] = std::move(ps);
  // A node's name is its position within its path, so names repeat between paths; only the id is
  // unique.
  Json ns = Json::array();
  for (const GraphNode& n : nodes)
    ns.push_back({{"id", n.id}, {"name", std::to_string(n.index)}, {"path", n.path}, {"position", ToJson3(n.position)},
                  {"widthDistance", n.widthDistance}, {"mode", n.mode}});
  doc["nodes"] = std::move(ns);
  return doc;
}

}  // namespace citygen
