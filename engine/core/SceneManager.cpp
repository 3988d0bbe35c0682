/*
 * Keeps one active scene and swaps it for another, at once or at the end of a frame. A request is
 * checked against the build list, then loaded directly or parked in pendingIndex_ or async_.
 * AdvanceAsync moves the parked async load forward, and EndOfFrame finishes what is due, a pending
 * index first. Loads build the new scene before the old one is destroyed, and only then run its
 * hooks.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

// An asynchronous load advances one step per frame on the main thread, so that runs are
// repeatable: read the file (progress 0.45), parse it (0.9), then activate at the end of a frame.
struct SceneManager::AsyncLoad {
  int index = -1;
  int step = 0;
  std::string text;
  Json doc;
  std::shared_ptr<AsyncOperation> op;
};

SceneManager::SceneManager(World& world) : world_(world) {
  // An empty scene with index -1 is there from the start, because activeScene() dereferences
  // active_ without a check.
  active_ = std::make_unique<Scene>("Untitled", -1, "");
  buildList_ = ProjectSettings::Get().buildList;
}

SceneManager::~SceneManager() {
  if (active_) world_.DestroySceneNow(*active_);
  active_.reset();
}

void SceneManager::SetBuildList(std::vector<BuildEntry> entries) { buildList_ = std::move(entries); }

// With duplicate names the first entry wins; -1 means no match.
int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool SceneManager::loadPending() const { return pendingIndex_ >= 0 || (async_ && !async_->op->isDone()); }

bool SceneManager::LoadScene(std::string_view name) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("LoadScene: no scene named '" + std::string(name) + "' in the build list");
    return false;
  }
  return LoadScene(index);
}

bool SceneManager::LoadScene(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    Log::Error("LoadScene: build index " + std::to_string(index) + " is not in the build list");
    return false;
  }
  if (!world_.inFrame()) {
    // True means only that the index was accepted: LoadNow logs a failed load and does not report
    // it back.
    LoadNow(index);
    return true;
  }
  pendingIndex_ = index;  // the last request of a frame wins
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("LoadSceneAsync: no scene named '" + std::string(name) + "' in the build list");
    return nullptr;
  }
  return LoadSceneAsync(index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    Log::Error("LoadSceneAsync: build index " + std::to_string(index) + " is not in the build list");
    return nullptr;
  }
  // The older handle is closed before async_ is replaced, or a caller still polling it would never
  // see it finish.
  if (async_ && !async_->op->isDone()) {
    async_->op->error_ = "superseded by another load";
    async_->op->done_ = true;
  }
  async_ = std::make_unique<AsyncLoad>();
  async_->index = index;
  async_->op = std::make_shared<AsyncOperation>();
  return async_->op;
}

void SceneManager::AdvanceAsync() {
  if (!async_ || async_->op->isDone()) return;
  AsyncLoad& a = *async_;
  const std::string path = ContentPath(buildList_[static_cast<size_t>(a.index)].path);
  try {
    if (a.step == 0) {
      // Reading and parsing both happen in this step. The next call only raises progress from 0.45
      // to 0.9, and step 2 then waits for EndOfFrame.
      a.doc = SceneLoader::ReadJsonFile(path);
      a.op->progress_ = 0.45f;
      a.step = 1;
    } else if (a.step == 1) {
      a.op->progress_ = 0.9f;
      a.step = 2;
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("scene load failed: ") + e.what());
    a.op->error_ = e.what();
    a.op->done_ = true;
  }
}

void SceneManager::EndOfFrame() {
  if (pendingIndex_ >= 0) {
    const int index = pendingIndex_;
    // Cleared before loading, so that a request parked by a hook of the new scene survives until a
    // later EndOfFrame.
    pendingIndex_ = -1;
    if (async_ && !async_->op->isDone()) {
      async_->op->error_ = "superseded by another load";
      async_->op->done_ = true;
    }
    LoadNow(index);
    return;
  }
  if (async_ && !async_->op->isDone() && async_->step == 2 && async_->op->allowSceneActivation) {
    // Held in locals because Activate runs scene hooks, and a hook that starts another async load
    // replaces async_ and frees the old AsyncLoad.
    auto op = async_->op;
    Json doc = std::move(async_->doc);
    const int index = async_->index;
    Activate(doc, index);
    op->progress_ = 1.0f;
    op->done_ = true;
  }
}

void SceneManager::LoadNow(int index) {
  const std::string path = ContentPath(buildList_[static_cast<size_t>(index)].path);
  try {
    Activate(SceneLoader::ReadJsonFile(path), index);
  } catch (const std::exception& e) {
    Log::Error(std::string("scene load failed: ") + e.what());
  }
}

void SceneManager::Activate(const Json& doc, int index) {
  const BuildEntry& entry = buildList_[static_cast<size_t>(index)];
  const std::string path = ContentPath(entry.path);
  auto next = std::make_unique<Scene>(entry.name, index, entry.path);
  SceneLoader::Prepared prepared;
  try {
    prepared = SceneLoader::PrepareScene(doc, *next, path);
  } catch (const std::exception& e) {
    // The broken file is reported and the current scene stays.
    Log::Error(std::string("scene load failed: ") + e.what());
    return;
  }
  ReplaceActive(std::move(next));
  // Hooks run after the swap, so activeScene() called in Awake already returns the new scene.
  SceneLoader::Activate(prepared);
  world_.ForEachSystem([&](EngineSystem* s) { s->OnSceneLoaded(*active_); });
}

// The old scene's contents are destroyed while active_ still points to it; the assignment then
// frees the scene itself. The load time is set before the callers run any hooks, so these read the
// new value.
void SceneManager::ReplaceActive(std::unique_ptr<Scene> next) {
  if (active_) world_.DestroySceneNow(*active_);
  active_ = std::move(next);
  Time::state().levelLoadTime = Time::time();
}

void SceneManager::LoadSceneFromJson(const Json& doc, const std::string& name, int buildIndex, const std::string& fileLabel) {
  auto next = std::make_unique<Scene>(name, buildIndex, "");
  // An error here goes to the caller, and the current scene stays because ReplaceActive has not
  // run yet.
  SceneLoader::Prepared prepared = SceneLoader::PrepareScene(doc, *next, fileLabel);
  ReplaceActive(std::move(next));
  SceneLoader::Activate(prepared);
  world_.ForEachSystem([&](EngineSystem* s) { s->OnSceneLoaded(*active_); });
}

Scene& SceneManager::NewEmptyScene(const std::string& name) {
  ReplaceActive(std::make_unique<Scene>(name, -1, ""));
  return *active_;
}

}  // namespace engine
