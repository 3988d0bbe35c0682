#pragma once
// The compact city description (content/city/city.json) as data, and its reader. The format is
// documented in docs/content.md; every field the reader does not know is an error, so a typo in
// the description is reported instead of silently ignored.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace citygen {

/// Files the generator writes keep the key order of the code (readable, stable diffs).
using Json = nlohmann::ordered_json;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Rgb {
  double r = 1, g = 1, b = 1;
};

/// The description is broken; the message names the file and the field.
class CityDescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StreetClass {
  std::string name;
  int lanesForward = 1;    // lanes towards the line's increasing coordinate
  int lanesBackward = 1;   // lanes towards the decreasing coordinate; 0 makes the class one-way
  double laneWidth = 3.5;  // m
  double pavement = 3.5;   // m, pavement on each side
  bool signalled = false;  // junctions with at least three arms on this class get traffic lights

  double roadWidth() const { return (lanesForward + lanesBackward) * laneWidth; }
  bool oneWay() const { return lanesForward == 0 || lanesBackward == 0; }
};

/// One street line of the grid: its class, and for one-way classes the flow direction.
struct StreetLine {
  std::string className;
  bool reverse = false;  // swaps the forward and backward lanes (one-way towards decreasing coordinate)
};

struct District {
  std::string name;
  std::string ground = "pavement";  // ground type of the block's interior: "pavement" or "grass"
  bool buildings = true;
  int lotsMin = 2, lotsMax = 3;     // lots per block side
  double alley = 6;                 // m between lots
  double heightMin = 8, heightMax = 20;  // m
  double towerChance = 0;           // a lot becomes a podium with a tower on it
  double emptyLotChance = 0;        // a lot stays an open plaza
  std::vector<Rgb> colors;          // building colours, picked per building
  int trees = 0;                    // trees per block (parks)
  bool paths = false;               // crossing footpaths through the block (parks)
  bool helipad = false;             // a helipad in the middle of the block (the square)
};

struct WaterEdge {
  std::string edge = "south";  // "south", "north", "west" or "east"
  double width = 160;          // m of open water beyond the quay
  double surface = -0.8;       // m, height of the water surface
  double depth = 6;            // m below 0 of the seabed
  double quay = 10;            // m, width of the quay promenade between the edge road and the water
};

struct MissionZone {
  std::string name;
  int blockX = 0, blockZ = 0;  // block indices (0 = west / south)
  bool roof = false;           // on the roof of the block's tallest building instead of the ground
  Vec3 size{20, 4, 20};        // m, extent of the zone
};

/// The invisible box around the whole city: four walls just outside the outermost ground and
/// water, a lid and a floor, so nothing leaves it on foot, on wheels, in the air or through the
/// ground.
struct Boundary {
  double height = 300;    // m, the lid's underside (above every building; the helicopter's ceiling)
  double depth = 50;      // m from the lowest box (the seabed) down to the floor's top
  double thickness = 10;  // m, of the walls and the lid (thick, so a fast body does not pass in one step)
  double apron = 40;      // m of ground beyond the walls, so the camera looking past them sees land
};

struct Palette {
  Rgb asphalt, crossing, pavement, grass, quay, water, seabed, helipad, parking, lamp, trafficLight, trunk, canopy;
};

struct Placements {
  std::string heroStart = "square";  // district whose first block holds the hero's start
  int parkingLots = 6;
  int parkedCars = 20;
  int bikes = 8;
  std::map<std::string, int> weapons;  // pickup kind → number of spots
  int cash = 30;
  int hiddenSpawns = 24;
};

struct CityDescription {
  std::string file;  // where it was read from (for messages)
  std::string name = "City";
  uint32_t seed = 1;
  int blocksX = 8, blocksZ = 8;
  double pitch = 100;  // m between street centre lines
  Vec3 origin{-400, 0, -400};
  std::map<std::string, StreetClass> classes;
  std::vector<StreetLine> streetsX;  // lines of constant x (running north-south), blocksX + 1
  std::vector<StreetLine> streetsZ;  // lines of constant z (running east-west), blocksZ + 1
  std::map<std::string, District> districts;
  std::vector<std::string> blockDistrict;  // blocksX * blocksZ, index j * blocksX + i (i east, j north)
  WaterEdge water;
  double outskirts = 60;    // m of grass beyond the land edges
  double nodeSpacing = 20;  // m, largest gap between way nodes along a street
  double signalTime = 12;   // s, length of a green phase
  double lampSpacing = 30;  // m
  double lampHeight = 6;    // m
  double promenadeTreeSpacing = 24;  // m
  Boundary boundary;
  Palette palette;
  Placements placements;
  std::vector<MissionZone> missionZones;

  const District& DistrictOf(int i, int j) const { return districts.at(blockDistrict[static_cast<size_t>(j * blocksX + i)]); }
  const StreetClass& ClassOf(const StreetLine& line) const { return classes.at(line.className); }
};

/// Reads a description document; throws CityDescriptionError naming `file` and the field.
CityDescription ParseCityDescription(const nlohmann::json& doc, const std::string& file);
/// Reads and parses the file.
CityDescription LoadCityDescription(const std::string& path);
/// "#RRGGBB" → colour; throws CityDescriptionError on anything else.
Rgb ParseColor(const std::string& text, const std::string& where);

}  // namespace citygen
