#pragma once
// Project-wide settings from content/project.json: tags, layer names, the build list, and
// sections read by the modules (input axes, physics).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/SceneManager.h"

namespace engine {

class ProjectSettings {
 public:
  static ProjectSettings& Get();
  /// Loads the file; throws std::runtime_error naming the file and field on a bad file.
  void Load(const std::string& path);
  void LoadJson(const Json& doc, const std::string& fileLabel);

  std::vector<std::string> tags;
  std::array<std::string, 32> layers{};
  std::vector<BuildEntry> buildList;
  Json input = Json::object();    // named axes and buttons (read by the input module)
  Json physics = Json::object();  // gravity, collision matrix (read by the physics module)
  Json raw = Json::object();

  /// Index of the layer with this name, -1 if none.
  int NameToLayer(std::string_view name) const;
  std::string LayerToName(int layer) const;
  bool HasTag(std::string_view tag) const;
};

/// A 32-bit set of layers.
struct LayerMask {
  uint32_t value = 0;
  constexpr LayerMask() = default;
  constexpr LayerMask(uint32_t v) : value(v) {}
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0; }
  static int NameToLayer(std::string_view name) { return ProjectSettings::Get().NameToLayer(name); }
  static std::string LayerToName(int layer) { return ProjectSettings::Get().LayerToName(layer); }
  /// Mask of the named layers (unknown names are ignored).
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  static constexpr LayerMask All() { return LayerMask(0xFFFFFFFFu); }
  bool operator==(const LayerMask&) const = default;
};

/// Root folder of the content (scenes, templates, controllers, sounds): SKYREACH_CONTENT_DIR,
/// or the folder the build was configured with.
std::string ContentRoot();
void SetContentRoot(std::string root);
std::string ContentPath(std::string_view relative);

}  // namespace engine
