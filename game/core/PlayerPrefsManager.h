#pragma once
// Wraps the settings store for the game's own keys (coins, current mission, audio switch).

#include <string>

#include "engine/core/Reflect.h"

namespace game {

class PlayerPrefsManager : public engine::Component {
 public:
  std::string coinPrefName = "Coins";                // key of the coin balance
  std::string currentLevelPrefName = "CurrentLevel";  // key of the current mission index (0-based)
  std::string audioString = "audio";                 // key of the audio switch (1 on, 0 off)

  /// The scene's instance, found again after a scene change; null when the scene has none.
  static PlayerPrefsManager* Instance();

  /// The stored value under `_name`, 0 when absent.
  int GetPrefs(const std::string& _name);
  /// Stores `_value` under `_name`.
  void SetPrefs(const std::string& _name, int _value);

  static void Reflect(engine::TypeBuilder<PlayerPrefsManager>& t);

 private:
  static engine::Ref<PlayerPrefsManager> manager;
};

/// The settings store of the running game: reads 0 when absent (or when no store is open).
int ReadPref(const std::string& key);
void WritePref(const std::string& key, int value);

}  // namespace game
