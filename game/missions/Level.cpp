#include "game/missions/Level.h"

#include "engine/core/Log.h"
#include "engine/platform/SettingsStore.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/missions/ObjectiveManager.h"

namespace game {

using namespace engine;

void Level::Reflect(TypeBuilder<Level>& t) {
  t.field("completionReward", &Level::completionReward)
      .field("currentObjectiveIndex", &Level::currentObjectiveIndex)
      .field("objectives", &Level::objectives)
      .field("OnLevelStart", &Level::OnLevelStart)
      .field("OnLevelComplete", &Level::OnLevelComplete)
      .field("OnLevelDisable", &Level::OnLevelDisable)
      .method("StartLevel", &Level::StartLevel)
      .method("Init", &Level::Init)
      .method("UpdateObjective", &Level::UpdateObjective)
      .method("LevelCompleted", &Level::LevelCompleted)
      .method("DisableLevel", &Level::DisableLevel)
      .method("EnableRequiredObjective", &Level::EnableRequiredObjective)
      .method("DisableAllObjectives", &Level::DisableAllObjectives);
}

void Level::StartLevel() {
  OnLevelStart.Invoke();
  EnableRequiredObjective();
}

void Level::EnableRequiredObjective() {
  DisableAllObjectives();
  // A level without objectives, or one whose objectives are all done, activates nothing.
  if (currentObjectiveIndex < 0 || currentObjectiveIndex >= static_cast<int>(objectives.size())) return;
  if (Entity* e = objectives[static_cast<size_t>(currentObjectiveIndex)].get()) e->SetActive(true);
}

void Level::DisableAllObjectives() {
  // Destroyed objectives (a trigger rule may destroy its own entity) are skipped.
  for (Ref<Entity>& o : objectives)
    if (Entity* e = o.get()) e->SetActive(false);
}

void Level::UpdateObjective() {
  const int count = static_cast<int>(objectives.size());
  // Once the last objective is done, further calls (a second collider in the same step, a late
  // delayed event) must not pay the reward again.
  if (currentObjectiveIndex >= count) return;
  currentObjectiveIndex += 1;
  if (currentObjectiveIndex < count) EnableRequiredObjective();
  else LevelCompleted();
}

void Level::LevelCompleted() {
  if (completed_) return;
  completed_ = true;
  PlayerPrefsManager* prefs = PlayerPrefsManager::Instance();
  const std::string key = prefs ? prefs->coinPrefName : "Coins";
  // Read-add-write that keeps the stored balance when the read fails (and saturates).
  if (SettingsStore* store = SettingsStore::Current()) store->AddIntSaturating(key, completionReward);
  OnLevelComplete.Invoke();
  for (Ref<Entity>& o : objectives)
    if (Entity* e = o.get())
      if (auto* om = e->GetComponent<ObjectiveManager>()) om->ObjectiveCompleted();
  DisableAllObjectives();
}

void Level::DisableLevel() {
  OnLevelDisable.Invoke();
  DisableAllObjectives();
}

}  // namespace game
