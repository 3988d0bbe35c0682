/*
 * Holds the process-wide content root and project settings, and fills the settings from a JSON
 * document. Load reads the file and hands it to LoadJson, which checks the shape of the module
 * sections first, then applies tags, layers and build entries over the built-in defaults. Layer
 * lookups and LayerMask::GetMask read the same singleton, so names from a project file resolve
 * only after it has been loaded.
 */
#include "engine/core/ProjectSettings.h"

#include <cstdlib>

#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"

namespace engine {
namespace {
// The environment is read once, on first use; later changes to the variable have no effect, but
// SetContentRoot still replaces the stored root. An empty variable counts as unset.
std::string& ContentRootStorage() {
  static std::string root = [] {
    const char* env = std::getenv("SKYREACH_CONTENT_DIR");
    return std::string(env && *env ? env : SKYREACH_CONTENT_DIR_DEFAULT);
  }();
  return root;
}
}  // namespace

std::string ContentRoot() { return ContentRootStorage(); }
void SetContentRoot(std::string root) { ContentRootStorage() = std::move(root); }
// Adds a slash only when the root lacks one: root "data" and "a.json" give "data/a.json". An empty
// root returns the relative path unchanged.
std::string ContentPath(std::string_view relative) {
  std::string root = ContentRoot();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + std::string(relative);
}

ProjectSettings& ProjectSettings::Get() {
  static ProjectSettings settings = [] {
    ProjectSettings s;
    // Built-in layers; a project file may rename the free ones.
    s.layers[0] = "Default";
    s.layers[1] = "TransparentFX";
    s.layers[2] = "Ignore Raycast";
    s.layers[4] = "Water";
    s.layers[5] = "UI";
    s.tags = {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly", "GameController"};
    return s;
  }();
  return settings;
}

void ProjectSettings::Load(const std::string& path) { LoadJson(SceneLoader::ReadJsonFile(path), path); }

void ProjectSettings::LoadJson(const Json& doc, const std::string& file) {
  // Throws, so each check also guards the reads after it: past a passed check the code may rely on
  // that shape.
  auto fail = [&](const std::string& field, const std::string& why) {
    throw std::runtime_error(file + ": field '" + field + "': " + why);
  };
  if (!doc.is_object()) fail("(root)", "expected an object");
  // The modules read these sections later (and report their fields); their shape is checked here
  // so a broken section names this file.
  for (const char* section : {"input", "physics"})
    if (doc.contains(section) && !doc[section].is_object()) fail(section, "expected an object");
  if (doc.contains("input")) {
    const Json& in = doc["input"];
    if (in.contains("axes") && !in["axes"].is_array()) fail("input.axes", "expected a list of axes");
    if (in.contains("axes"))
      for (size_t i = 0; i < in["axes"].size(); ++i) {
        const Json& a = in["axes"][i];
        const std::string where = "input.axes[" + std::to_string(i) + "]";
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) fail(where, "expected {\"name\": ..., ...}");
        for (const char* key : {"kind", "positive", "negative", "altPositive", "altNegative"})
          if (a.contains(key) && !a[key].is_string()) fail(where + "." + key, "expected a name");
        for (const char* key : {"gravity", "sensitivity"})
          if (a.contains(key) && !detail::NumberFits<float>(a[key])) fail(where + "." + key, "expected a number");
        if (a.contains("snap") && !a["snap"].is_boolean()) fail(where + ".snap", "expected true or false");
      }
    if (in.contains("buttons") && !in["buttons"].is_object()) fail("input.buttons", "expected {\"Button\": [keys]}");
  }
  raw = doc;
  // Tags add to those already present, and HasTag keeps a repeated name from being stored twice.
  if (doc.contains("tags")) {
    if (!doc["tags"].is_array()) fail("tags", "expected a list of names");
    for (const Json& t : doc["tags"]) {
      if (!t.is_string()) fail("tags", "expected a list of names");
      if (!HasTag(t.get<std::string>())) tags.push_back(t.get<std::string>());
    }
  }
  if (doc.contains("layers")) {
    const Json& l = doc["layers"];
    if (!l.is_object()) fail("layers", "expected an object {\"8\": \"Impact\", ...}");
    for (auto it = l.begin(); it != l.end(); ++it) {
      char* end = nullptr;
      const long index = std::strtol(it.key().c_str(), &end, 10);
      // strtol leaves end at the first character it did not use, so "8" passes while "8x" is
      // refused. The range check must precede the cast used to index the 32 slots.
      if (*end || index < 0 || index > 31) fail("layers." + it.key(), "layer index must be 0..31");
      if (!it.value().is_string()) fail("layers." + it.key(), "expected a name");
      layers[static_cast<size_t>(index)] = it.value().get<std::string>();
    }
  }
  if (doc.contains("build")) {
    const Json& b = doc["build"];
    if (!b.is_array()) fail("build", "expected a list of {\"name\", \"path\"}");
    // Unlike tags, a build section replaces the whole earlier list; without the section the list
    // stays.
    buildList.clear();
    for (size_t i = 0; i < b.size(); ++i) {
      const Json& e = b[i];
      if (!e.is_object() || !e.contains("name") || !e.contains("path") || !e["name"].is_string() || !e["path"].is_string())
        fail("build[" + std::to_string(i) + "]", "expected {\"name\": ..., \"path\": ...}");
      buildList.push_back({e["name"].get<std::string>(), e["path"].get<std::string>()});
    }
  }
  // A section that is present replaces the stored one entirely, with no merging of keys.
  if (doc.contains("input")) input = doc["input"];
  if (doc.contains("physics")) physics = doc["physics"];
}

int ProjectSettings::NameToLayer(std::string_view name) const {
  // Unnamed slots are skipped, so an empty name gives -1 instead of the first free slot. If two
  // layers share a name, the lowest index wins.
  for (size_t i = 0; i < layers.size(); ++i)
    if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
  return -1;
}

std::string ProjectSettings::LayerToName(int layer) const {
  if (layer < 0 || layer > 31) return {};
  return layers[static_cast<size_t>(layer)];
}

bool ProjectSettings::HasTag(std::string_view tag) const {
  for (const std::string& t : tags)
    if (t == tag) return true;
  return false;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask m;
  for (std::string_view n : names) {
    const int layer = NameToLayer(n);
    // Each layer sets its own bit: with the built-in names, "Water" (4) and "UI" (5) give 16 + 32
    // = 48. The check keeps -1 out of the shift, and the unsigned 1u lets layer 31 use the top
    // bit.
    if (layer >= 0) m.value |= 1u << layer;
  }
  return m;
}

}  // namespace engine
