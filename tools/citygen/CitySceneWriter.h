#pragma once
// Writes the city model in the engine's scene format (engine/core/SceneLoader.h): groups of
// static boxes (position + scale of the unit cube), named markers, and the way network when its
// components exist. The text has one entity per line so that diffs of the generated file read.

#include <string>

#include "tools/citygen/ComponentAdapters.h"
#include "tools/citygen/CityDescription.h"
#include "tools/citygen/CityModel.h"

namespace citygen {

/// The scene document.
Json BuildSceneJson(const CityModel& model, const CityDescription& description, const EmitOptions& emit);
/// The way-network group ("WayNetwork": paths with their nodes, junctions with their traffic
/// lights), entities linked by file-local ids from `firstId` on.
Json WayNetworkEntity(const StreetGraph& graph, const EmitOptions& emit, int firstId = 1);
/// The scene text: one entity per line, children indented under their group.
std::string FormatScene(const Json& doc);

}  // namespace citygen
