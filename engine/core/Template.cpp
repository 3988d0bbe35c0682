/*
 * Loads templates by name from JSON files on first use and keeps them in a shared cache.
 * TemplateRef::get goes through the same Find as direct callers, so a name is read from disk once
 * until Clear.
 */
#include "engine/core/Template.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"

namespace engine {

TemplateLibrary& TemplateLibrary::Get() {
  static TemplateLibrary library;
  return library;
}

std::shared_ptr<const Template> TemplateLibrary::Find(const std::string& name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  // A failed name is neither read nor logged again until Add or Clear removes it.
  if (failed_.count(name)) return nullptr;
  // Template names are plain names: no path parts, so a setting cannot point outside the folder.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos) {
    Log::Error("bad template name '" + name + "'");
    failed_[name] = true;
    return nullptr;
  }
  const std::string path = ContentPath("templates/" + name + ".json");
  try {
    Json doc = SceneLoader::ReadJsonFile(path);
    // Both layouts work: {"entity": {...}} yields the inner object, anything else is itself the
    // root.
    Json root = doc.contains("entity") ? doc["entity"] : doc;
    auto t = std::make_shared<const Template>(name, std::move(root), path);
    cache_[name] = t;
    return t;
  } catch (const std::exception& e) {
    Log::Error(std::string("template '") + name + "' cannot be loaded: " + e.what());
    failed_[name] = true;
    return nullptr;
  }
}

void TemplateLibrary::Add(const std::string& name, Json root) {
  cache_[name] = std::make_shared<const Template>(name, std::move(root), "<template " + name + ">");
  // Forgetting the earlier failure keeps the two maps from disagreeing about this name.
  failed_.erase(name);
}

void TemplateLibrary::Clear() {
  cache_.clear();
  failed_.clear();
}

std::shared_ptr<const Template> TemplateRef::get() const {
  // An unset reference gives null quietly, whereas Find would log an empty name as bad.
  if (name.empty()) return nullptr;
  return TemplateLibrary::Get().Find(name);
}

}  // namespace engine
