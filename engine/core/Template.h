#pragma once
// Entity templates: stored entity hierarchies spawnable by name, loaded from
// content/templates/<Name>.json on first use and kept parsed.

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Reflection.h"

namespace engine {

class Template {
 public:
  Template(std::string name, Json root, std::string file) : name_(std::move(name)), root_(std::move(root)), file_(std::move(file)) {}
  const std::string& name() const { return name_; }
  /// The root entity object, in the scene-file entity format.
  const Json& root() const { return root_; }
  const std::string& file() const { return file_; }

 private:
  std::string name_;
  Json root_;
  std::string file_;
};

class TemplateLibrary {
 public:
  static TemplateLibrary& Get();
  /// The template named `name`, loading it on first use; null (logged once) when missing or broken.
  std::shared_ptr<const Template> Find(const std::string& name);
  /// Registers a template built in code (tests, generated content); replaces one of that name.
  void Add(const std::string& name, Json root);
  void Clear();

 private:
  std::unordered_map<std::string, std::shared_ptr<const Template>> cache_;
  std::unordered_map<std::string, bool> failed_;
};

/// A designer setting naming a template; resolves through the library on use.
struct TemplateRef {
  std::string name;
  std::shared_ptr<const Template> get() const;
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const TemplateRef& o) const { return name == o.name; }
};

}  // namespace engine
