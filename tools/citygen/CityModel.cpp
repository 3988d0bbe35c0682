/*
 * Classifies box kinds for tags, navigation and collision, and searches the model's lists
 * linearly. The kind switches are independent of each other, so a new kind has to be considered in
 * each of them.
 */
#include "tools/citygen/CityModel.h"

namespace citygen {

const char* TagOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::Asphalt:
    case BoxKind::Crossing:
    case BoxKind::ParkingLot: return "street";
    case BoxKind::Pavement:
    case BoxKind::Helipad: return "pavement";
    case BoxKind::Grass: return "grass";
    case BoxKind::Water: return "Water";
    // The scene writer leaves the tag out when it gets an empty string.
    default: return "";
  }
}

bool IsWalkable(BoxKind kind) {
  switch (kind) {
    case BoxKind::Crossing:
    case BoxKind::ParkingLot:
    case BoxKind::Pavement:
    case BoxKind::Grass:
    case BoxKind::Helipad: return true;
    // Asphalt is neither walkable nor blocking, so it is false here and in BlocksNavigation.
    default: return false;
  }
}

bool BlocksNavigation(BoxKind kind) {
  switch (kind) {
    case BoxKind::Building:
    case BoxKind::LampPost:
    case BoxKind::TrafficLightPole:
    case BoxKind::TreeTrunk: return true;
    default: return false;
  }
}

// Water counts as solid too: its trigger volume still needs a collider.
bool IsSolid(BoxKind kind) { return kind != BoxKind::TreeCanopy; }

const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::Asphalt: return "Asphalt";
    case BoxKind::Crossing: return "Crossing";
    case BoxKind::ParkingLot: return "ParkingLot";
    case BoxKind::Pavement: return "Pavement";
    case BoxKind::Grass: return "Grass";
    case BoxKind::Helipad: return "Helipad";
    case BoxKind::Building: return "Building";
    case BoxKind::Water: return "Water";
    case BoxKind::Seabed: return "Seabed";
    case BoxKind::LampPost: return "LampPost";
    case BoxKind::TrafficLightPole: return "TrafficLightPole";
    case BoxKind::TreeTrunk: return "TreeTrunk";
    case BoxKind::TreeCanopy: return "TreeCanopy";
    case BoxKind::Boundary: return "Boundary";
    case BoxKind::Apron: return "Apron";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // about a kind missing above.
  return "?";
}

// The first match wins if names repeat. The pointer refers into `markers`, so adding markers can
// invalidate it.
const Marker* CityModel::FindMarker(const std::string& name) const {
  for (const Marker& m : markers)
    if (m.name == name) return &m;
  return nullptr;
}

size_t CityModel::Count(BoxKind kind) const {
  size_t n = 0;
  for (const Box& b : boxes) n += b.kind == kind;
  return n;
}

}  // namespace citygen
