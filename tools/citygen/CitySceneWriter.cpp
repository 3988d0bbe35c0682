#include "tools/citygen/CitySceneWriter.h"

#include <map>

#include "tools/citygen/Rounding.h"

namespace citygen {
namespace {

Json Entity(const std::string& name) { return Json{{"name", name}}; }

Json BoxEntity(const Box& b, const EmitOptions& emit) {
  Json e = Entity(b.name);
  const std::string tag = TagOf(b.kind);
  if (!tag.empty()) e["tag"] = tag;
  if (b.kind == BoxKind::Building) e["layer"] = "Impact";  // crawlable walls
  // Bodies collide with the boundary; the default queries (ground checks, spawn rays) and the
  // hero's grapple, laser, crawl and camera rays, which list their layers, do not see it.
  if (b.kind == BoxKind::Boundary) e["layer"] = "Ignore Raycast";
  e["transform"] = {{"position", ToJson3(b.center)}, {"scale", ToJson3(b.size)}};
  Json comps = BoxComponents(b, emit);
  if (!comps.empty()) e["components"] = std::move(comps);
  return e;
}

Json MarkerEntity(const Marker& m) {
  Json e = Entity(m.name);
  if (m.kind == "MissionZone") {
    // A zone is the unit box scaled to its extent, standing on the ground at its position.
    const Vec3 c{m.position.x, m.position.y + m.size.y / 2, m.position.z};
    e["transform"] = {{"position", ToJson3(c)}, {"scale", ToJson3(m.size)}};
  } else {
    e["transform"] = {{"position", ToJson3(m.position)}, {"rotation", Json::array({0, Round(m.yaw), 0})}};
  }
  return e;
}

Json Group(const std::string& name, Json children) {
  Json g = Entity(name);
  g["children"] = std::move(children);
  return g;
}

void WriteEntity(const Json& e, std::string& out, int depth) {
  const std::string pad(static_cast<size_t>(depth) * 2, ' ');
  if (!e.contains("children") || e["children"].empty()) {
    out += pad + e.dump();
    return;
  }
  Json head = e;
  head.erase("children");
  std::string h = head.dump();
  h.pop_back();  // the closing brace
  out += pad + h + ", \"children\": [\n";
  const Json& kids = e["children"];
  for (size_t k = 0; k < kids.size(); ++k) {
    WriteEntity(kids[k], out, depth + 1);
    out += k + 1 < kids.size() ? ",\n" : "\n";
  }
  out += pad + "]}";
}

}  // namespace

Json WayNetworkEntity(const StreetGraph& g, const EmitOptions& emit, int firstId) {
  // Ids: junctions first, then nodes, then traffic lights and their lamps.
  const int junctionBase = firstId;
  const int nodeBase = junctionBase + static_cast<int>(g.junctions.size());
  int nextId = nodeBase + static_cast<int>(g.nodes.size());
  auto junctionId = [&](int j) { return junctionBase + j; };
  auto nodeId = [&](int n) { return nodeBase + n; };

  Json paths = Json::array();
  for (const GraphPath& p : g.paths) {
    Json pe = Entity(p.name);
    const GraphNode& first = g.nodes[static_cast<size_t>(p.nodes.front())];
    pe["transform"] = {{"position", ToJson3(first.position)}};
    Json comps = WayPathComponents(p, emit);
    if (!comps.empty()) pe["components"] = std::move(comps);
    Json nodes = Json::array();
    for (size_t k = 0; k < p.nodes.size(); ++k) {
      const GraphNode& n = g.nodes[static_cast<size_t>(p.nodes[k])];
      const int prev = k == 0 ? junctionId(p.from) : nodeId(p.nodes[k - 1]);
      const int next = k + 1 == p.nodes.size() ? junctionId(p.to) : nodeId(p.nodes[k + 1]);
      Json ne = Entity(std::to_string(n.index));
      ne["id"] = nodeId(n.id);
      ne["layer"] = "Node";
      // Children of the path: local position relative to the path's first node.
      ne["transform"] = {{"position", ToJson3(Vec3{n.position.x - first.position.x, n.position.y - first.position.y,
                                                   n.position.z - first.position.z})}};
      Json nc = WayNodeComponents(n, p.name, prev, next, k + 1 == p.nodes.size(), emit);
      if (!nc.empty()) ne["components"] = std::move(nc);
      nodes.push_back(std::move(ne));
    }
    pe["children"] = std::move(nodes);
    paths.push_back(std::move(pe));
  }

  Json junctions = Json::array();
  for (const GraphJunction& jn : g.junctions) {
    Json je = Entity(jn.name);
    je["id"] = junctionId(jn.id);
    je["transform"] = {{"position", ToJson3(jn.position)}};
    std::vector<int> wayIds;
    for (const GraphWay& w : jn.ways) wayIds.push_back(nodeId(w.node));
    Json comps = JunctionComponents(jn, wayIds, emit);
    if (!comps.empty()) je["components"] = std::move(comps);
    Json lights = Json::array();
    for (const TrafficLightSpot& s : jn.lights) {
      const int red = nextId++, yellow = nextId++, green = nextId++;
      Json le = Entity("TrafficLight " + std::to_string(s.way));
      le["transform"] = {{"position", ToJson3(Vec3{s.position.x - jn.position.x, s.position.y - jn.position.y,
                                                   s.position.z - jn.position.z})},
                         {"rotation", Json::array({0, s.yaw, 0})}};
      Json lc = TrafficLightComponents(nodeId(s.node), red, yellow, green, emit);
      if (!lc.empty()) le["components"] = std::move(lc);
      Json lamps = Json::array();
      const char* colours[3] = {"red", "yellow", "green"};
      const char* names[3] = {"Red", "Yellow", "Green"};
      const int ids[3] = {red, yellow, green};
      for (int k = 0; k < 3; ++k) {
        Json lamp = Entity(names[k]);
        lamp["id"] = ids[k];
        // Stacked at the pole's top, just in front of it towards the arriving cars.
        lamp["transform"] = {{"position", Json::array({0, Round(4.3 - 0.35 * k), 0.2})},
                             {"scale", Json::array({0.3, 0.3, 0.15})}};
        Json c = LampComponents(colours[k], emit);
        if (!c.empty()) lamp["components"] = std::move(c);
        lamps.push_back(std::move(lamp));
      }
      le["children"] = std::move(lamps);
      lights.push_back(std::move(le));
    }
    if (!lights.empty()) je["children"] = std::move(lights);
    junctions.push_back(std::move(je));
  }
  return Group("WayNetwork", Json::array({Group("Paths", std::move(paths)), Group("Junctions", std::move(junctions))}));
}

Json BuildSceneJson(const CityModel& model, const CityDescription& d, const EmitOptions& emit) {
  // Groups in a fixed order, each listing its entities in generation order.
  const std::vector<std::string> boxGroups = {"Streets", "Ground", "Buildings", "Furniture", "Water"};
  std::map<std::string, Json> groups;
  for (const std::string& g : boxGroups) groups[g] = Json::array();
  Json boundary = Json::array();
  for (const Box& b : model.boxes) {
    if (b.group == "Boundary") boundary.push_back(BoxEntity(b, emit));
    else groups.at(b.group).push_back(BoxEntity(b, emit));
  }
  Json city = Json::array();
  for (const std::string& g : boxGroups) city.push_back(Group(g, std::move(groups[g])));

  // Markers: one entity per segment of their path name, in first-seen order.
  Json markerRoots = Json::array();
  for (const Marker& m : model.markers) {
    Json* list = &markerRoots;
    size_t start = 0;
    for (;;) {
      const size_t slash = m.name.find('/', start);
      const std::string segment = m.name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (slash == std::string::npos) {
        Json leaf = MarkerEntity(m);
        leaf["name"] = segment;
        list->push_back(std::move(leaf));
        break;
      }
      Json* group = nullptr;
      for (Json& g : *list)
        if (g["name"] == segment && g.contains("children")) group = &g;
      if (!group) {
        list->push_back(Group(segment, Json::array()));
        group = &list->back();
      }
      list = &(*group)["children"];
      start = slash + 1;
    }
  }

  Json doc;
  doc["comment"] = "Generated by tools/citygen from content/city/city.json (seed " + std::to_string(d.seed) +
                   ", components: " + emit.ToString() + "). Do not edit: regenerate (docs/content.md).";
  doc["name"] = d.name;
  Json entities = Json::array();
  entities.push_back(Group("City", std::move(city)));
  for (Json& g : markerRoots) entities.push_back(std::move(g));
  // The way network waits for its components; without them it would be empty entities only.
  if (emit.wayNetwork) entities.push_back(WayNetworkEntity(model.graph, emit));
  // Last, so everything before keeps its place in the file (and its order of creation).
  if (!boundary.empty()) entities.push_back(Group("Boundary", std::move(boundary)));
  doc["entities"] = std::move(entities);
  return doc;
}

std::string FormatScene(const Json& doc) {
  Json head = doc;
  head.erase("entities");
  std::string out = "{\n";
  for (auto it = head.begin(); it != head.end(); ++it) out += "  " + Json(it.key()).dump() + ": " + it.value().dump() + ",\n";
  out += "  \"entities\": [\n";
  const Json& list = doc["entities"];
  for (size_t k = 0; k < list.size(); ++k) {
    WriteEntity(list[k], out, 2);
    out += k + 1 < list.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}

}  // namespace citygen
