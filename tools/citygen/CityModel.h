#pragma once
// The generated city before it becomes a scene: static boxes by kind, named markers and the
// street graph. Everything the tests check about the geometry is visible here.

#include <string>
#include <vector>

#include "tools/citygen/CityDescription.h"
#include "tools/citygen/StreetGraph.h"

namespace citygen {

enum class BoxKind {
  Asphalt,           // street segment or junction box, tag "street"
  Crossing,          // pedestrian crossing strip on the asphalt, tag "street", walkable
  ParkingLot,        // asphalt lot inside a block, tag "street", walkable
  Pavement,          // kerbed pavement, squares, quays: tag "pavement", walkable
  Grass,             // park and yards: tag "grass", walkable
  Helipad,           // raised pad on the square, tag "pavement", walkable
  Building,          // building or tower tier: layer "Impact", blocks the navmesh
  Water,             // water volume (trigger), tag "Water"
  Seabed,            // solid floor under the water
  LampPost,          // street lamp pole
  TrafficLightPole,  // pole of a traffic light (the lamps come with the way network)
  TreeTrunk,         // solid trunk
  TreeCanopy,        // leaves: drawn, not solid
  Boundary,          // invisible wall or lid around the whole city: solid, on the "Ignore Raycast" layer
  Apron,             // ground from the city's edge under and beyond the boundary walls: solid, drawn, not walkable
};

/// Tag of a box kind ("" for none).
const char* TagOf(BoxKind kind);
/// True for kinds pedestrians walk on (navmesh area 1).
bool IsWalkable(BoxKind kind);
/// True for kinds that stop pedestrians (navmesh area 0).
bool BlocksNavigation(BoxKind kind);
/// True for kinds that carry a collider.
bool IsSolid(BoxKind kind);
const char* KindName(BoxKind kind);

struct Box {
  std::string name;
  std::string group;  // the scene group it is written under ("Streets", "Buildings", ...)
  BoxKind kind = BoxKind::Pavement;
  Vec3 center;
  Vec3 size;
  Rgb color;
  std::string district;  // buildings and block ground

  double top() const { return center.y + size.y / 2; }
  double bottom() const { return center.y - size.y / 2; }
  double minX() const { return center.x - size.x / 2; }
  double maxX() const { return center.x + size.x / 2; }
  double minZ() const { return center.z - size.z / 2; }
  double maxZ() const { return center.z + size.z / 2; }
};

/// A named spot that later issues turn into a template instance. The name is its path in the
/// scene ("Spawn/HeroStart", "Placement/ParkedCar/3", "Zone/Mission/Docks"): the writer makes
/// one entity per path segment, so World::Find("Placement/ParkedCar/3") finds it.
struct Marker {
  std::string name;
  std::string kind;   // "HeroStart", "ParkedCar", "ParkedBike", "Helicopter", "Weapon", "Cash", "HiddenSpawn", "MissionZone"
  std::string item;   // weapon kind for weapon pickups, zone name for zones
  Vec3 position;      // on the ground (or roof) it stands on
  double yaw = 0;     // degrees about y
  Vec3 size;          // zones: the extent; zero for point markers
};

struct CityModel {
  std::vector<Box> boxes;
  std::vector<Marker> markers;
  StreetGraph graph;

  const Marker* FindMarker(const std::string& name) const;
  size_t Count(BoxKind kind) const;
};

}  // namespace citygen
