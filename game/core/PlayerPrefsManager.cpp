/*
 * Reads and writes integer settings by key through the currently open settings store. The
 * component's methods forward to the free functions ReadPref and WritePref, so callers work on the
 * same store with or without an instance in the scene.
 */
#include "game/core/PlayerPrefsManager.h"

#include "engine/core/World.h"
#include "engine/platform/SettingsStore.h"

namespace game {

using namespace engine;

Ref<PlayerPrefsManager> PlayerPrefsManager::manager;

PlayerPrefsManager* PlayerPrefsManager::Instance() {
  // While the reference is empty, each call searches the world again, so a scene without an
  // instance pays for the search every time.
  if (!manager) manager = World::Current().FindObjectOfType<PlayerPrefsManager>();
  return manager.get();
}

int PlayerPrefsManager::GetPrefs(const std::string& _name) { return ReadPref(_name); }

void PlayerPrefsManager::SetPrefs(const std::string& _name, int _value) { WritePref(_name, _value); }

void PlayerPrefsManager::Reflect(TypeBuilder<PlayerPrefsManager>& t) {
  t.field("coinPrefName", &PlayerPrefsManager::coinPrefName)
      .field("currentLevelPrefName", &PlayerPrefsManager::currentLevelPrefName)
      .field("audioString", &PlayerPrefsManager::audioString);
}

int ReadPref(const std::string& key) {
  SettingsStore* s = SettingsStore::Current();
  return s ? s->GetInt(key) : 0;
}

void WritePref(const std::string& key, int value) {
  // With no store open the value is dropped and the caller is not told.
  if (SettingsStore* s = SettingsStore::Current()) s->SetInt(key, value);
}

}  // namespace game
