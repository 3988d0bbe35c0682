#pragma once
// Turns a city description into the city model: ground slabs per street segment, junction,
// crossing, pavement ring and block interior; buildings on lots; the park, the square with its
// helipad, the quay and the water; lamps, trees and traffic-light poles; the street graph; and
// the markers for the hero's start, parked vehicles, the helicopter, pickups, hidden spawns and
// mission zones. Deterministic for a description (its seed included).

#include "tools/citygen/CityDescription.h"
#include "tools/citygen/CityModel.h"

namespace citygen {

/// Builds the city. Throws CityDescriptionError when the description cannot make a playable city
/// (a street network that is not strongly connected, no block for the hero's start).
CityModel BuildCity(const CityDescription& description);

}  // namespace citygen
