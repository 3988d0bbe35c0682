#pragma once
// The generator end to end: description → city model → the texts of the generated files, and
// writing them (through a temporary file and a rename, so a reader never sees half a file).

#include <string>

#include "tools/citygen/CityModel.h"
#include "tools/citygen/ComponentAdapters.h"

namespace citygen {

struct CityOutput {
  CityModel model;
  std::string sceneText;  // generated/scenes/City.json
  std::string graphText;  // generated/city-graph.json
  size_t entityCount = 0;
};

/// Generates everything for a description. Throws CityDescriptionError.
CityOutput GenerateCity(const CityDescription& description, const EmitOptions& emit);
/// Writes `text` to `path`, creating folders; throws std::runtime_error naming the path.
void WriteTextFile(const std::string& path, const std::string& text);
/// Writes <outDir>/scenes/<name>.json and <outDir>/city-graph.json.
void WriteCityOutput(const CityOutput& output, const CityDescription& description, const std::string& outDir);

}  // namespace citygen
