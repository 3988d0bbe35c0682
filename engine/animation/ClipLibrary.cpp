/*
 * Keeps one process-wide table of shared clips, filled from disk by the first Find and served from
 * memory afterwards. LoadNow hands the document to Parse, which rejects duplicate names, and then
 * indexes the result by clip name. Reload only drops the loaded flag, so the next Find does the
 * reading.
 */
#include "engine/animation/ClipLibrary.h"

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "engine/animation/AnimationJson.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {
struct Library {
  bool loaded = false;
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips;
};
Library& Lib() {
  static Library lib;
  return lib;
}

void LoadNow(Library& lib) {
  // Set before reading, so a missing or broken file is tried once and not again on every Find.
  lib.loaded = true;
  lib.clips.clear();
  const std::string path = ContentPath("animation/clips.json");
  if (!std::filesystem::exists(path)) return;
  try {
    const Json doc = SceneLoader::ReadJsonFile(path);  // size- and depth-capped
    for (auto& c : ClipLibrary::Parse(doc, "animation/clips.json")) lib.clips[c->name] = c;
  } catch (const std::exception& e) {
    Log::Error(std::string("clip library: ") + e.what());
    lib.clips.clear();
  }
}
}  // namespace

std::vector<std::shared_ptr<const AnimationClip>> ClipLibrary::Parse(const Json& doc, const std::string& file) {
  animjson::RequireObject(doc, file);
  animjson::OnlyKeys(doc, {"clips"}, file);
  std::vector<std::shared_ptr<const AnimationClip>> out;
  const Json* list = animjson::Array(doc, "clips", file);
  if (!list) return out;
  std::unordered_map<std::string, bool> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    // The label carries the index, so an error in the third clip points to "clips[2]".
    auto clip = std::make_shared<AnimationClip>(AnimationClip::FromJson((*list)[i], file + " clips[" + std::to_string(i) + "]"));
    if (seen[clip->name]) animjson::Fail(file, "clip '" + clip->name + "' is defined twice");
    seen[clip->name] = true;
    out.push_back(std::move(clip));
  }
  return out;
}

std::shared_ptr<const AnimationClip> ClipLibrary::Find(std::string_view name) {
  Library& lib = Lib();
  if (!lib.loaded) LoadNow(lib);
  auto it = lib.clips.find(std::string(name));
  return it == lib.clips.end() ? nullptr : it->second;
}

// The old table stays until the next Find clears it; clips already handed out live on through
// their shared_ptr.
void ClipLibrary::Reload() { Lib().loaded = false; }

}  // namespace engine
