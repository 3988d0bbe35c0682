/*
 * Checks the street graph from two sides: as the JSON text the generator exports, and as the model
 * that BuildCity makes. The fixture generates the city from the real description and parses its
 * graph text, and its tests follow the ids in that JSON as indexes into the junction, path and
 * node arrays. They test reachability, the geometry of the nodes along each path, and the
 * agreement of junction ways, lamps and phases with the paths. The last test skips the export and
 * edits the description's street directions, expecting first a rejection and then a connected
 * graph.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <queue>
#include <set>

#include "CityTestSupport.h"
#include "tools/citygen/CityBuilder.h"

namespace citygen::test {
namespace {

using J = nlohmann::json;

// Reachability over the exported file, independent of the generator's own check: a two-way
// path is an edge both ways, a one-way path only from "from" to "to".
std::vector<bool> Reach(const J& graph, int start, bool reverse) {
  const size_t n = graph["junctions"].size();
  std::vector<std::vector<int>> adj(n);
  // Reversing swaps the ends of each edge, so a search from the start then finds the junctions
  // that can reach it, not those it can reach.
  auto add = [&](int u, int v) { adj[static_cast<size_t>(reverse ? v : u)].push_back(reverse ? u : v); };
  for (const J& p : graph["paths"]) {
    add(p["from"], p["to"]);
    if (!p["oneWay"].get<bool>()) add(p["to"], p["from"]);
  }
  std::vector<bool> seen(n, false);
  std::queue<int> q;
  q.push(start);
  seen[static_cast<size_t>(start)] = true;
  while (!q.empty()) {
    const int u = q.front();
    q.pop();
    for (int v : adj[static_cast<size_t>(u)])
      if (!seen[static_cast<size_t>(v)]) {
        // Marked when queued, not when taken out, so a junction reached over several streets
        // enters the queue once and loops end.
        seen[static_cast<size_t>(v)] = true;
        q.push(v);
      }
  }
  return seen;
}

class ExportedStreetGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    d = RealDescription();
    graph = J::parse(GenerateCity(d, EmitOptions{}).graphText);
  }
  CityDescription d;
  J graph;
};

TEST_F(ExportedStreetGraph, EveryJunctionReachesEveryOtherRespectingOneWayStreets) {
  // Streets bound the blocks on both sides, so 3 by 2 blocks would need 4 * 3 = 12 junctions.
  ASSERT_EQ(graph["junctions"].size(), static_cast<size_t>((d.blocksX + 1) * (d.blocksZ + 1)));
  size_t oneWay = 0;
  for (const J& p : graph["paths"]) oneWay += p["oneWay"].get<bool>();
  EXPECT_GT(oneWay, 0u) << "the city is meant to have one-way streets";
  // Forward from junction 0 reaches all, and all reach junction 0: strongly connected.
  const auto out = Reach(graph, 0, false), in = Reach(graph, 0, true);
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_TRUE(out[k]) << graph["junctions"][k]["name"] << " cannot be reached";
    EXPECT_TRUE(in[k]) << graph["junctions"][k]["name"] << " cannot be left";
  }
}

TEST_F(ExportedStreetGraph, PathsRunNodeByNodeFromTheirStartJunctionToTheirEndJunction) {
  const J& nodes = graph["nodes"];
  const J& junctions = graph["junctions"];
  for (const J& p : graph["paths"]) {
    const J& ids = p["nodes"];
    ASSERT_GE(ids.size(), 2u);
    const J& a = junctions[p["from"].get<size_t>()]["position"];
    const J& b = junctions[p["to"].get<size_t>()]["position"];
    // Below any distance, so the first node passes the strict comparison even at distance 0.
    double last = -1;
    for (size_t k = 0; k < ids.size(); ++k) {
      const J& n = nodes[ids[k].get<size_t>()];
      EXPECT_EQ(n["name"], std::to_string(k + 1)) << "nodes are named 1, 2, ... in path order";
      EXPECT_EQ(n["path"], p["id"]);
      EXPECT_EQ(n["mode"], p["oneWay"].get<bool>() ? "OnWay" : "TwoWay");
      // Strictly further from the start junction at each step, and on the line from a to b.
      const double dx = n["position"][0].get<double>() - a[0].get<double>();
      const double dz = n["position"][2].get<double>() - a[2].get<double>();
      const double along = std::hypot(dx, dz);
      EXPECT_GT(along, last);
      last = along;
      const double bx = b[0].get<double>() - a[0].get<double>(), bz = b[2].get<double>() - a[2].get<double>();
      // The cross product is the node's distance from the line times the street's length, so this
      // allows half a unit sideways: on a street 100 long, 0.4 off gives 40, within 50.
      EXPECT_NEAR(dx * bz - dz * bx, 0, 0.5 * std::hypot(bx, bz)) << "node off the street line";
      EXPECT_LE(n["widthDistance"].get<double>(), p["roadWidth"].get<double>() / 2);
    }
    // The last node must stop short of the end junction's centre.
    EXPECT_LT(last, std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>()));
  }
}

TEST_F(ExportedStreetGraph, JunctionWaysAreThePathEndsTouchingThemWithConsistentDirections) {
  const J& paths = graph["paths"];
  for (const J& jn : graph["junctions"]) {
    const J& ways = jn["ways"];
    ASSERT_GE(ways.size(), 2u);
    ASSERT_LE(ways.size(), 4u);
    for (size_t k = 0; k < ways.size(); ++k) {
      const J& w = ways[k];
      const J& p = paths[w["path"].get<size_t>()];
      EXPECT_EQ(w["way"], static_cast<int>(k) + 1);
      const bool first = w["end"] == "first";
      EXPECT_EQ(p[first ? "from" : "to"], jn["id"]);
      EXPECT_EQ(w["node"], first ? p["nodes"].front() : p["nodes"].back());
      const bool oneWay = p["oneWay"];
      EXPECT_EQ(w["twoWay"], !oneWay);
      // A one-way path leaves the junction at its first end and arrives at its last, so just one
      // of the two flags holds there; a two-way path sets both.
      EXPECT_EQ(w["incoming"].get<bool>(), !oneWay || !first);
      EXPECT_EQ(w["outgoing"].get<bool>(), !oneWay || first);
    }
    if (!jn["signalled"].get<bool>()) continue;
    // One lamp pole per way cars arrive by; the phases together cover every way once.
    size_t incoming = 0;
    for (const J& w : ways) incoming += w["incoming"].get<bool>();
    EXPECT_EQ(jn["trafficLights"].size(), incoming) << jn["name"];
    int covered = 0;
    for (const J& ph : jn["phases"]) {
      EXPECT_EQ(covered & ph.get<int>(), 0) << "a way green in two phases";
      covered |= ph.get<int>();
    }
    // Phases are bit masks with one bit per way: with four ways, 5 and 10 share no bit and join to
    // 15, which is (1 << 4) - 1.
    EXPECT_EQ(covered, (1 << ways.size()) - 1) << jn["name"];
  }
}

TEST(StreetNetwork, OneWayStreetsWithoutAWayBackAreRejected) {
  // Every street one-way towards the north-east corner: nothing gets back to the south-west.
  CityDescription d = RealDescription();
  d.classes["oneway"].lanesForward = 2;
  d.classes["oneway"].lanesBackward = 0;
  for (auto& l : d.streetsX) l = StreetLine{"oneway", false};
  for (auto& l : d.streetsZ) l = StreetLine{"oneway", false};
  try {
    BuildCity(d);
    // FAIL returns from the test, so the second half runs only after the rejection was seen.
    FAIL() << "expected an error";
  } catch (const CityDescriptionError& e) {
    EXPECT_NE(std::string(e.what()).find("not strongly connected"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Junction "), std::string::npos) << e.what();
  }
  // Two-way streets round the edge and alternating one-way streets inside connect again.
  for (size_t k = 0; k < d.streetsX.size(); ++k) d.streetsX[k].reverse = k % 2 == 1;
  for (size_t k = 0; k < d.streetsZ.size(); ++k) d.streetsZ[k].reverse = k % 2 == 0;
  // Must follow the loops, which also set the direction of the edge streets; these assignments
  // replace those entries whole.
  d.streetsX.front() = d.streetsX.back() = d.streetsZ.front() = d.streetsZ.back() = StreetLine{"avenue", false};
  EXPECT_TRUE(BuildCity(d).graph.StronglyConnected());
}

}  // namespace
}  // namespace citygen::test
