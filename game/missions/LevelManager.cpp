/*
 * Keeps one level out of an ordered list running and remembers its index in the settings. Start
 * restores the stored index and applies it with UpdateLevel(false); UpdateLevel(true) first moves
 * on by one and stores the new index.
 */
#include "game/missions/LevelManager.h"

#include "game/core/PlayerPrefsManager.h"
#include "game/missions/Level.h"

namespace game {

using namespace engine;

void LevelManager::Reflect(TypeBuilder<LevelManager>& t) {
  t.field("currentLevelIndex", &LevelManager::currentLevelIndex)
      .field("levels", &LevelManager::levels)
      .field("objectiveUIText", &LevelManager::objectiveUIText)
      .method("UpdateLevel", &LevelManager::UpdateLevel)
      .method("SetObjectiveText", &LevelManager::SetObjectiveText);
}

void LevelManager::Start() {
  PlayerPrefsManager* prefs = PlayerPrefsManager::Instance();
  currentLevelIndex = prefs ? prefs->GetPrefs(prefs->currentLevelPrefName) : ReadPref("CurrentLevel");
  UpdateLevel(false);
}

void LevelManager::UpdateLevel(bool _update) {
  const int count = static_cast<int>(levels.size());
  // Advancing can bring the index up to count but not past it. With 3 levels, 2 becomes 3 and is
  // stored; no i in the loop below equals 3, so all three levels are disabled.
  if (_update && currentLevelIndex < count) {
    currentLevelIndex += 1;
    PlayerPrefsManager* prefs = PlayerPrefsManager::Instance();
    if (prefs) prefs->SetPrefs(prefs->currentLevelPrefName, currentLevelIndex);
    else WritePref("CurrentLevel", currentLevelIndex);
  }
  for (int i = 0; i < count; ++i) {
    Entity* e = levels[static_cast<size_t>(i)].get();
    Level* level = e ? e->GetComponent<Level>() : nullptr;
    // An empty slot or an entity without a Level is skipped but still takes up an index.
    if (!level) continue;
    if (i == currentLevelIndex) level->StartLevel();
    else level->DisableLevel();
  }
}

void LevelManager::SetObjectiveText(const std::string& _text) {
  if (objectiveUIText) objectiveUIText->text = _text;
}

}  // namespace game
