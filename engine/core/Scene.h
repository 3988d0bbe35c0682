#pragma once
// A scene owns its entities. Destruction is deferred to the end of the frame.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, int buildIndex, std::string path);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  /// Position in the build list, -1 for scenes built in code or the persistent scene.
  int buildIndex() const { return buildIndex_; }
  const std::string& path() const { return path_; }
  bool isLoaded() const { return loaded_; }

  /// Creates an empty entity at the origin (root level, active).
  Entity* CreateEntity(std::string name = "Entity");
  /// Root entities in order.
  const std::vector<Entity*>& roots() const { return roots_; }
  /// Every live entity (not in a stable order; sort by instanceId for one).
  std::vector<Entity*> entities() const;
  size_t entityCount() const { return entityCount_; }

  /// Moves a root entity (with its subtree) into this scene.
  void Adopt(Entity& root);

 private:
  friend class World;
  friend class Entity;
  friend class Transform;
  friend class SceneManager;
  friend class SceneLoader;
  void AddRoot(Entity* e);
  void RemoveRoot(Entity* e);
  void Insert(std::unique_ptr<Entity> e);
  std::unique_ptr<Entity> Extract(Entity& e);

  std::string name_;
  int buildIndex_;
  std::string path_;
  bool loaded_ = true;
  std::vector<std::unique_ptr<Entity>> slots_;  // index = Entity::sceneIndex_; null = free
  std::vector<size_t> freeSlots_;
  std::vector<Entity*> roots_;
  size_t entityCount_ = 0;
};

}  // namespace engine
