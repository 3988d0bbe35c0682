/*
 * Runs the generator from description to texts in memory, then writes them as two separate files.
 * Nothing touches the disk until WriteCityOutput, so a description that fails to generate leaves
 * existing files alone.
 */
#include "tools/citygen/CityOutput.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "tools/citygen/CityBuilder.h"
#include "tools/citygen/CitySceneWriter.h"

namespace citygen {
namespace {
size_t CountEntities(const Json& list) {
  size_t n = 0;
  // Groups count as entities too: a group with two leaf children adds 3.
  for (const Json& e : list) n += 1 + (e.contains("children") ? CountEntities(e["children"]) : 0);
  return n;
}
}  // namespace

CityOutput GenerateCity(const CityDescription& description, const EmitOptions& emit) {
  CityOutput out;
  out.model = BuildCity(description);
  const Json scene = BuildSceneJson(out.model, description, emit);
  out.entityCount = CountEntities(scene["entities"]);
  out.sceneText = FormatScene(scene);
  Json graph = out.model.graph.ToJson();
  // Added here because ToJson is called on the graph alone, without the description that holds the
  // seed.
  graph["seed"] = description.seed;
  out.graphText = graph.dump(1) + "\n";
  return out;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  // A bare file name has no parent path, so there is no folder to create.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error(path + ": cannot create the folder: " + ec.message());
  // A unique temporary name per writer: several build folders may regenerate at once.
  const fs::path tmp = target.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error(path + ": cannot write");
    f << text;
    if (!f) throw std::runtime_error(path + ": write failed");
  }
  // The block above has closed the stream by now. The temporary file sits beside the target, which
  // keeps the rename within one folder.
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error(path + ": cannot replace the file: " + ec.message());
  }
}

void WriteCityOutput(const CityOutput& output, const CityDescription& description, const std::string& outDir) {
  // The scene goes first; if the graph then fails, the new scene is already in place beside the
  // old graph.
  WriteTextFile(outDir + "/scenes/" + description.name + ".json", output.sceneText);
  WriteTextFile(outDir + "/city-graph.json", output.graphText);
}

}  // namespace citygen
