/*
 * Supplies materials by name and converts them to and from JSON. LoadNamed tries the built-ins,
 * then a content file, and marks what it finds as an asset; Save later uses that mark to choose
 * between writing a name and writing the whole object. InstallLoader connects LoadNamed to
 * AssetLoader, through which Find and the codec's Load look names up.
 */
#include "engine/render/Material.h"

#include <fstream>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

namespace engine {

struct MaterialAssets {
  static void Mark(Material& m) { m.isAsset_ = true; }
};

namespace {

std::shared_ptr<Material> Builtin(const std::string& name) {
  auto m = std::make_shared<Material>();
  m->name = name;
  if (name == "Default") {
    m->color = Color{0.8f, 0.8f, 0.8f, 1.0f};
  } else if (name == "Unlit") {
    m->unlit = true;
  } else if (name == "Burnt") {
    m->color = Color{0.12f, 0.11f, 0.10f, 1.0f};
  } else if (name == "VertexAlpha") {
    m->transparent = true;
    m->unlit = true;
  } else {
    return nullptr;
  }
  MaterialAssets::Mark(*m);
  return m;
}

std::shared_ptr<Material> LoadNamed(const std::string& name) {
  // Built-ins win over files, so a content file named like one of them is not read here.
  if (auto b = Builtin(name)) return b;
  const std::string path = ContentPath("materials/" + name + ".json");
  std::ifstream in(path);
  // A missing file gives null without a log entry; a file that fails to parse or load gives null
  // and an error.
  if (!in) return nullptr;
  try {
    const Json doc = Json::parse(in);
    auto m = std::make_shared<Material>();
    LoadContext ctx(path);
    Codec<Material>::Load(*m, doc, ctx);
    m->name = name;
    MaterialAssets::Mark(*m);
    return m;
  } catch (const std::exception& e) {
    Log::Error("material " + path + ": " + e.what());
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Material> Material::Create(Color c, std::string materialName) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->name = std::move(materialName);
  return m;
}

std::shared_ptr<Material> Material::Default() {
  // Builtin makes a new object on each call. The static keeps a single one, so a change to it
  // reaches all users of the default.
  static const std::shared_ptr<Material> m = Builtin("Default");
  return m;
}

std::shared_ptr<Material> Material::DefaultUnlit() {
  static const std::shared_ptr<Material> m = Builtin("Unlit");
  return m;
}

std::shared_ptr<Material> Material::Find(const std::string& materialName) {
  return AssetLoader<Material>::Load(materialName);
}

void Material::InstallLoader() { AssetLoader<Material>::Set(LoadNamed); }

Json Codec<std::shared_ptr<Material>>::Save(const std::shared_ptr<Material>& m, SaveContext& ctx) {
  if (!m) return nullptr;
  // A named material that the loader hands out is written by name; copies and inline ones in full.
  if (m->isAsset() && !m->name.empty()) return m->name;
  Json j = Codec<Material>::Save(*m, ctx);
  if (!m->name.empty()) j["name"] = m->name;
  return j;
}

void Codec<std::shared_ptr<Material>>::Load(std::shared_ptr<Material>& m, const Json& j, LoadContext& ctx) {
  if (j.is_null()) {
    m.reset();
    return;
  }
  if (j.is_string()) {
    auto found = Material::Find(j.get<std::string>());
    if (!found) throw FieldError("unknown material '" + j.get<std::string>() + "'");
    m = found;
    return;
  }
  if (!j.is_object()) throw FieldError("expected a material name or object, got " + detail::JsonTypeName(j));
  auto fresh = std::make_shared<Material>();
  // The name is not a reflected field, so it is read separately and removed from a copy before the
  // field codec sees the rest.
  Json fields = j;
  if (fields.contains("name")) {
    if (!fields["name"].is_string()) throw FieldError("material name: expected string");
    fresh->name = fields["name"].get<std::string>();
    fields.erase("name");
  }
  Codec<Material>::Load(*fresh, fields, ctx);
  // Assigned last, so a load that throws leaves the caller's material as it was.
  m = fresh;
}

}  // namespace engine
