/*
 * Reads and writes the menu settings through the current SettingsStore, keeping no copy, so every
 * getter sees the latest stored value. Ranges are enforced on both writing and reading, which also
 * covers values that reached the store another way.
 */
#include "game/ui/GameSettings.h"

#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/platform/SettingsStore.h"

namespace game {

using namespace engine;

namespace {

/// The stored value, or nullopt when absent, unreadable or when no store is open.
std::optional<int> Stored(const char* key) {
  SettingsStore* store = SettingsStore::Current();
  if (!store) return std::nullopt;
  std::optional<int32_t> v = store->Read(key);
  if (!v) return std::nullopt;
  return *v;
}

void Store(const char* key, int value) {
  if (SettingsStore* store = SettingsStore::Current()) store->SetInt(key, value);
}

}  // namespace

std::optional<ControlMode> GameSettings::StoredControlMode() {
  const std::optional<int> v = Stored(controlModeKey);
  // An empty optional compares unequal to any number, so an absent value falls through to nullopt.
  if (v == 1) return ControlMode::simple;
  if (v == 2) return ControlMode::touch;
  return std::nullopt;
}

void GameSettings::SetControlMode(ControlMode mode) {
  Store(controlModeKey, static_cast<int>(mode));
  if (GameControl* control = GameControl::Manager()) control->SetControlMode(static_cast<int>(mode));
}

ControlMode GameSettings::EffectiveControlMode() {
  // A live GameControl wins over the stored value, which is consulted only when the scene has
  // none.
  if (GameControl::Manager()) return GameControl::CurrentMode();
  return StoredControlMode().value_or(ControlMode::simple);
}

int GameSettings::MasterVolume() { return std::clamp(Stored(masterVolumeKey).value_or(100), 0, 100); }

void GameSettings::SetMasterVolume(int percent) {
  Store(masterVolumeKey, std::clamp(percent, 0, 100));
  // Has to follow the write, because ApplyMasterVolume reads the value back from the store: 130 is
  // stored as 100 and gives a gain of 1.0.
  ApplyMasterVolume();
}

void GameSettings::ApplyMasterVolume() { AudioListener::volume = static_cast<float>(MasterVolume()) / 100.0f; }

int GameSettings::LookSensitivity() {
  return std::clamp(Stored(lookSensitivityKey).value_or(100), minSensitivity, maxSensitivity);
}

void GameSettings::SetLookSensitivity(int percent) {
  Store(lookSensitivityKey, std::clamp(percent, minSensitivity, maxSensitivity));
}

// The clamped range of 25 to 300 percent becomes a factor from 0.25 to 3.0.
float GameSettings::LookSensitivityFactor() { return static_cast<float>(LookSensitivity()) / 100.0f; }

}  // namespace game
