#pragma once
// Reads and writes the scene and template file format (JSON):
//
//   { "entities": [ { "id": 1, "name": "Hero", "tag": "Player", "layer": 0, "active": true,
//                     "transform": { "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1] },
//                     "components": [ { "type": "Health", "enabled": true, "fields": { "maxHealth": 100 } } ],
//                     "children": [ ... ] } ] }
//
// "rotation" is Euler degrees (3 numbers) or a quaternion (4). References between entities are
// the file-local ids. Fields left out keep their defaults; unknown types and fields are errors.

#include <stdexcept>
#include <string>

#include "engine/core/Reflect.h"

namespace engine {

class Scene;

/// A scene or template file is broken; the message names the file, entity, component and field.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SceneLoader {
 public:
  /// Builds every entity of a scene document into `scene` and runs their Awake/OnEnable (all
  /// Awake before any Start). Throws SceneError; on error nothing of the file stays in the scene.
  static void BuildScene(const Json& doc, Scene& scene, const std::string& fileLabel);
  /// The first half of BuildScene: entities and fields, no hooks. Activate() runs the hooks.
  struct Prepared {
    std::vector<Entity*> entities;
    std::vector<Component*> components;
  };
  static Prepared PrepareScene(const Json& doc, Scene& scene, const std::string& fileLabel);
  static void Activate(Prepared& prepared);
  /// Builds one entity tree (a template or a copy) at the given pose, under `parent` if set.
  static Entity* BuildTree(const Json& root, Scene& scene, Transform* parent, const std::string& fileLabel,
                           const Vector3* position, const Quaternion* rotation);
  /// Writes an entity tree in the file format, with its internal references as local ids.
  static Json SaveTree(const Entity& root);
  /// The state of one entity for the dump (world pose, components' reflected fields).
  static Json DumpEntity(const Entity& e);
  /// Reads and parses a JSON file; throws SceneError naming the file on failure.
  static Json ReadJsonFile(const std::string& path);

 private:
  static void BuildEntities(const Json& list, Scene& scene, Transform* parent, LoadContext& ctx, Prepared& out,
                            const std::string& where);
  static Entity* BuildEntity(const Json& ej, Scene& scene, Transform* parent, LoadContext& ctx, Prepared& out,
                             const std::string& where);
  static void Discard(Prepared& prepared);
};

}  // namespace engine
