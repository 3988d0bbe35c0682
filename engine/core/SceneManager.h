#pragma once
// The build list of scenes and loading: synchronous (takes effect at the end of the current frame,
// or at once outside a frame) and asynchronous (progress 0..0.9 while loading, then activation).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class Scene;
class World;

/// Handle of an asynchronous scene load, polled once per frame by its caller.
class AsyncOperation {
 public:
  /// 0..0.9 while the scene file is read and parsed; 1 once activated.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  /// While false the load stops at 0.9 and the scene is not activated.
  bool allowSceneActivation = true;
  /// Empty unless the load failed (the current scene then stays).
  const std::string& error() const { return error_; }

 private:
  friend class SceneManager;
  float progress_ = 0;
  bool done_ = false;
  std::string error_;
};

struct BuildEntry {
  std::string name;
  std::string path;  // relative to the content folder
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  void SetBuildList(std::vector<BuildEntry> entries);
  const std::vector<BuildEntry>& buildList() const { return buildList_; }
  int BuildIndexOf(std::string_view name) const;

  Scene& activeScene() { return *active_; }
  /// Replaces the active scene. Inside a frame the swap happens at the end of the frame (the
  /// caller's callback and the rest of the frame finish first); outside a frame at once.
  /// Several requests in one frame: the last one wins. Returns false for an unknown scene.
  bool LoadScene(int buildIndex);
  bool LoadScene(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  /// Replaces the active scene with a scene built from JSON now (tests, tools).
  void LoadSceneFromJson(const Json& doc, const std::string& name, int buildIndex = -1, const std::string& fileLabel = "<memory>");
  /// Replaces the active scene with an empty one now.
  Scene& NewEmptyScene(const std::string& name);
  /// True while a load request or an async load is in flight.
  bool loadPending() const;

  /// Frame-loop hooks.
  void AdvanceAsync();
  void EndOfFrame();

 private:
  struct AsyncLoad;
  bool Request(int index);
  void LoadNow(int index);
  void Activate(const Json& doc, int index);
  void ReplaceActive(std::unique_ptr<Scene> next);

  World& world_;
  std::vector<BuildEntry> buildList_;
  std::unique_ptr<Scene> active_;
  int pendingIndex_ = -1;
  std::unique_ptr<AsyncLoad> async_;
};

}  // namespace engine
