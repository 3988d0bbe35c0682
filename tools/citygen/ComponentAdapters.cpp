/*
 * Turns boxes and street-graph entries into JSON component lists, where an entry holds a type name
 * and, where needed, its fields. One table of families drives the switches: they are set from the
 * engine's registry or from a text list, and the builders then check them and leave out whatever
 * is off. The builders keep no state and take entity ids as arguments, so the caller must have
 * numbered the entities beforehand. A field added to a builder belongs in the table too, or the
 * registry check no longer covers it.
 */
#include "tools/citygen/ComponentAdapters.h"

#include <cstdio>
#include <sstream>

#include "engine/core/Reflection.h"

namespace citygen {
namespace {

// Ties a name from the option list to its switch through a pointer to member, so one loop can set
// or read the right flag for each family.
struct Family {
  const char* name;
  bool EmitOptions::*flag;
  // Each type with the fields this file writes for it.
  std::vector<std::pair<const char*, std::vector<const char*>>> types;
};

// Built once, on first use. ToString prints and FromRegistry reports in this order. Field names
// are looked up as text, so an odd spelling such as `firistNode` has to stay the same here, in the
// builder and in the engine.
const std::vector<Family>& Families() {
  static const std::vector<Family> f = {
      {"colliders", &EmitOptions::colliders, {{"BoxCollider", {"isTrigger"}}}},
      {"renderers", &EmitOptions::renderers, {{"MeshFilter", {"mesh"}}, {"MeshRenderer", {"material"}}}},
      {"navigation", &EmitOptions::navigation, {{"NavMeshSource", {"area"}}}},
      {"wayNetwork",
       &EmitOptions::wayNetwork,
       {{"VehiclePath", {}},
        {"Node", {"previousNode", "nextNode", "widthDistance", "mode", "parentPath", "firistNode", "lastNode"}},
        {"WaysControl",
         {"ways", "TCActive", "trafficNumbers", "TrafficTime", "TrafficWays", "way1", "way2", "way3", "way4", "way1Mode",
          "way2Mode", "way3Mode", "way4Mode"}},
        {"TrafficLight", {"currentNode", "redLight", "yellowLight", "greenLight"}}}},
  };
  return f;
}

// Channels run from 0 to 1 and round to the nearest byte: 0.75 gives 191.75, cut to 191, written
// BF. Clamping keeps a channel to two digits, so the text and its terminator exactly fill the 8
// characters.
std::string Hex(const Rgb& c) {
  auto byte = [](double v) {
    const int b = static_cast<int>(v * 255.0 + 0.5);
    return b < 0 ? 0 : b > 255 ? 255 : b;
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

void AddRenderer(Json& list, const Rgb& color, const EmitOptions& emit, const Rgb* emission = nullptr) {
  if (!emit.renderers) return;
  // Every box is the built-in unit cube scaled by its transform: one mesh, so the renderer
  // draws all of them in a few instanced batches; the colour travels per instance.
  list.push_back({{"type", "MeshFilter"}, {"fields", {{"mesh", "Cube"}}}});
  Json material = {{"color", Hex(color)}};
  // Without an emission colour the key is absent rather than black; only the lamps pass one.
  if (emission) material["emission"] = Hex(*emission);
  list.push_back({{"type", "MeshRenderer"}, {"fields", {{"material", material}}}});
}

}  // namespace

// The registry must be filled before this runs, since a type not yet registered switches its whole
// family off. The search stops at a family's first gap, so a note names one missing type or field
// even when there are more.
EmitOptions EmitOptions::FromRegistry(std::vector<std::string>* notes) {
  EmitOptions o;
  const engine::TypeRegistry& reg = engine::TypeRegistry::Get();
  for (const Family& f : Families()) {
    std::string missing;
    for (const auto& [type, fields] : f.types) {
      const engine::TypeInfo* t = reg.Find(type);
      if (!t) {
        missing = std::string("type ") + type + " is not registered";
        break;
      }
      for (const char* field : fields)
        if (!t->table.Find(field)) {
          missing = std::string(type) + " has no field '" + field + "'";
          break;
        }
      if (!missing.empty()) break;
    }
    o.*f.flag = missing.empty();
    if (!missing.empty() && notes) notes->push_back(std::string(f.name) + " left out: " + missing);
  }
  return o;
}

// `out` is cleared first, and a failure keeps the flags set so far: "colliders,foo" returns false
// with colliders on. Items are compared without trimming spaces, and "none" counts only as the
// whole text, so "colliders,none" is an error.
bool EmitOptions::Parse(const std::string& list, EmitOptions& out, std::string* error) {
  out = EmitOptions{};
  if (list == "none" || list.empty()) return true;
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) {
    bool found = false;
    for (const Family& f : Families())
      if (item == f.name || item == "all") {
        out.*f.flag = true;
        found = true;
      }
    if (!found) {
      if (error) *error = "unknown component family '" + item + "' (colliders, renderers, navigation, wayNetwork, all, none)";
      return false;
    }
  }
  return true;
}

// The result can be given back to Parse and yields the same flags, "none" included.
std::string EmitOptions::ToString() const {
  std::string s;
  for (const Family& f : Families())
    if (this->*f.flag) s += (s.empty() ? "" : ",") + std::string(f.name);
  return s.empty() ? "none" : s;
}

Json BoxComponents(const Box& box, const EmitOptions& emit) {
  Json list = Json::array();
  if (emit.colliders && IsSolid(box.kind)) {
    // The field is written only for water; other solid kinds leave it out and take the engine's
    // default.
    if (box.kind == BoxKind::Water) list.push_back({{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}}}});
    else list.push_back({{"type", "BoxCollider"}});
  }
  if (box.kind != BoxKind::Boundary) AddRenderer(list, box.color, emit);  // the boundary is invisible
  // Walkable is tested first, so it wins if both tests hold; a kind that passes neither gets no
  // source.
  if (emit.navigation) {
    if (IsWalkable(box.kind)) list.push_back({{"type", "NavMeshSource"}, {"fields", {{"area", 1}}}});
    else if (BlocksNavigation(box.kind)) list.push_back({{"type", "NavMeshSource"}, {"fields", {{"area", 0}}}});
  }
  return list;
}

// With wayNetwork off the list is empty even when colliders are on. The first node shows by its
// index, but the caller must say which is last, as a node does not know its path's length.
Json WayNodeComponents(const GraphNode& node, const std::string& pathName, int previousId, int nextId, bool last,
                       const EmitOptions& emit) {
  Json list = Json::array();
  if (!emit.wayNetwork) return list;
  list.push_back({{"type", "Node"},
                  {"fields",
                   {{"previousNode", previousId},
                    {"nextNode", nextId},
                    {"widthDistance", node.widthDistance},
                    {"mode", node.mode},
                    {"parentPath", pathName},
                    {"firistNode", node.index == 1},
                    {"lastNode", last}}}});
  // Found by sphere queries and line casts on the layer "Node".
  if (emit.colliders) list.push_back({{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}}}});
  return list;
}

Json WayPathComponents(const GraphPath&, const EmitOptions& emit) {
  Json list = Json::array();
  if (emit.wayNetwork) list.push_back({{"type", "VehiclePath"}});
  return list;
}

// `wayIds` needs one id per entry of `jn.ways`, in that same order; the reordering happens in
// here, not in the caller.
Json JunctionComponents(const GraphJunction& jn, const std::vector<int>& wayIds, const EmitOptions& emit) {
  Json list = Json::array();
  if (!emit.wayNetwork) return list;
  // Cars leave a junction only by its first `ways` slots, while the light cycle covers all
  // four: the ways cars may leave by come first (in the graph's east, north, west, south
  // order), then the arrival-only ends of one-way streets, which only carry lights. So no car
  // ever turns into a one-way street against its direction.
  std::vector<size_t> order;
  for (size_t k = 0; k < jn.ways.size(); ++k)
    if (jn.ways[k].outgoing) order.push_back(k);
  const int leaving = static_cast<int>(order.size());
  for (size_t k = 0; k < jn.ways.size(); ++k)
    if (!jn.ways[k].outgoing) order.push_back(k);
  Json f;
  f["ways"] = leaving;
  f["TCActive"] = jn.signalled;
  if (jn.signalled) {
    Json phases = Json::array();
    // Phase bits name the graph's slots, so they must follow the reordering. With ways east
    // (arrival only), north and west, `order` is 1, 2, 0: the x phase 5 (east and west) becomes 6
    // and the z phase 2 becomes 1.
    for (int bits : jn.phases) {
      int mapped = 0;
      for (size_t slot = 0; slot < order.size(); ++slot)
        if (bits & (1 << order[slot])) mapped |= 1 << slot;
      phases.push_back(mapped);
    }
    f["trafficNumbers"] = phases;
    f["TrafficTime"] = jn.phaseTime;
    f["TrafficWays"] = static_cast<int>(jn.phases.size());
  }
  // A slot beyond the junction's ways gets mode 0 and no way id.
  for (size_t slot = 0; slot < 4; ++slot) {
    const std::string name = std::to_string(slot + 1);
    if (slot < order.size()) {
      f["way" + name] = wayIds[order[slot]];
      f["way" + name + "Mode"] = jn.ways[order[slot]].twoWay ? 1 : 0;
    } else {
      f["way" + name + "Mode"] = 0;
    }
  }
  list.push_back({{"type", "WaysControl"}, {"fields", f}});
  return list;
}

Json TrafficLightComponents(int nodeId, int redId, int yellowId, int greenId, const EmitOptions& emit) {
  Json list = Json::array();
  if (!emit.wayNetwork) return list;
  list.push_back({{"type", "TrafficLight"},
                  {"fields", {{"currentNode", nodeId}, {"redLight", redId}, {"yellowLight", yellowId}, {"greenLight", greenId}}}});
  return list;
}

// Any text other than "red" or "yellow" gives green.
Json LampComponents(const std::string& colour, const EmitOptions& emit) {
  Json list = Json::array();
  const Rgb c = colour == "red" ? Rgb{0.9, 0.1, 0.1} : colour == "yellow" ? Rgb{0.95, 0.75, 0.1} : Rgb{0.1, 0.85, 0.3};
  AddRenderer(list, c, emit, &c);
  return list;
}

}  // namespace citygen
