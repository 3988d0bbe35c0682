#pragma once
// The player's settings chosen in the menu: control mode, master volume and look sensitivity.
// Each is an integer in the settings store, so it lasts across runs; setting one applies it at
// once, and the game applies the stored values when it starts (the listener's gain from the
// game manager's start, the control mode when the scene's GameControl is created, the
// sensitivity on every camera update).

#include <optional>

#include "game/player/GameControl.h"

namespace game {

class GameSettings {
 public:
  static constexpr const char* controlModeKey = "ControlMode";          // 1 simple, 2 touch; absent: the scene's
  static constexpr const char* masterVolumeKey = "MasterVolume";        // percent 0..100; absent: 100
  static constexpr const char* lookSensitivityKey = "LookSensitivity";  // percent 25..300; absent: 100
  static constexpr int volumeStep = 10;       // percent per -/+ press
  static constexpr int sensitivityStep = 25;  // percent per -/+ press
  static constexpr int minSensitivity = 25;   // percent
  static constexpr int maxSensitivity = 300;  // percent

  /// The stored control mode, nullopt when the player never chose one (or the value is not 1 or 2).
  static std::optional<ControlMode> StoredControlMode();
  /// Stores `mode` and switches the scene's GameControl (if any) to it at once.
  static void SetControlMode(ControlMode mode);
  /// The mode shown in the menu: the stored one, else the current scene's, else simple.
  static ControlMode EffectiveControlMode();

  /// Master volume in percent (0..100; 100 when never set; a stored value out of range is clamped).
  static int MasterVolume();
  /// Clamps to 0..100, stores it and sets the listener's gain at once.
  static void SetMasterVolume(int percent);
  /// Sets the listener's gain from the stored volume (the game manager's start).
  static void ApplyMasterVolume();

  /// Look sensitivity in percent (25..300; 100 when never set; out-of-range values are clamped).
  static int LookSensitivity();
  static void SetLookSensitivity(int percent);
  /// The factor the cameras multiply look input by (LookSensitivity() / 100).
  static float LookSensitivityFactor();
};

}  // namespace game
