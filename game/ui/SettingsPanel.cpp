/*
 * Turns the panel's buttons into changes of the stored settings and mirrors the stored values back
 * into labels, bar and highlights. The panel keeps no copy of a setting: each change goes to
 * GameSettings first, and Refresh then reads the values back, so the order of the two calls
 * matters. Scene references are tested before use, so a panel with only some of them set still
 * works.
 */
#include "game/ui/SettingsPanel.h"

#include <cstdio>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "game/ui/GameSettings.h"

namespace game {

using namespace engine;

void SettingsPanel::Reflect(TypeBuilder<SettingsPanel>& t) {
  t.field("panel", &SettingsPanel::panel)
      .field("controlModeText", &SettingsPanel::controlModeText)
      .field("volumeText", &SettingsPanel::volumeText)
      .field("volumeBar", &SettingsPanel::volumeBar)
      .field("sensitivityText", &SettingsPanel::sensitivityText)
      .field("simpleModeHighlight", &SettingsPanel::simpleModeHighlight)
      .field("touchModeHighlight", &SettingsPanel::touchModeHighlight)
      .method("Open", &SettingsPanel::Open)
      .method("Close", &SettingsPanel::Close)
      .method("ChooseControlMode", &SettingsPanel::ChooseControlMode)
      .method("VolumeUp", &SettingsPanel::VolumeUp)
      .method("VolumeDown", &SettingsPanel::VolumeDown)
      .method("SensitivityUp", &SettingsPanel::SensitivityUp)
      .method("SensitivityDown", &SettingsPanel::SensitivityDown);
}

void SettingsPanel::Start() { Refresh(); }

void SettingsPanel::Open() {
  // Refreshing before the panel is shown keeps outdated labels from appearing if a setting changed
  // while it was hidden.
  Refresh();
  if (panel) panel->SetActive(true);
}

void SettingsPanel::Close() {
  if (panel) panel->SetActive(false);
}

void SettingsPanel::ChooseControlMode(int mode) {
  // The check comes before the cast, since static_cast would also turn 0 or 3 into a ControlMode;
  // such a number leaves setting and labels as they were.
  if (mode != 1 && mode != 2) {
    Log::Warning("SettingsPanel.ChooseControlMode: expected 1 (simple) or 2 (touch), got " + std::to_string(mode));
    return;
  }
  GameSettings::SetControlMode(static_cast<ControlMode>(mode));
  Refresh();
}

void SettingsPanel::VolumeUp() {
  GameSettings::SetMasterVolume(GameSettings::MasterVolume() + GameSettings::volumeStep);
  Refresh();
}

void SettingsPanel::VolumeDown() {
  GameSettings::SetMasterVolume(GameSettings::MasterVolume() - GameSettings::volumeStep);
  Refresh();
}

void SettingsPanel::SensitivityUp() {
  GameSettings::SetLookSensitivity(GameSettings::LookSensitivity() + GameSettings::sensitivityStep);
  Refresh();
}

void SettingsPanel::SensitivityDown() {
  GameSettings::SetLookSensitivity(GameSettings::LookSensitivity() - GameSettings::sensitivityStep);
  Refresh();
}

void SettingsPanel::Refresh() {
  // Both highlights compare against this one value, so they can never be lit together.
  const ControlMode mode = GameSettings::EffectiveControlMode();
  if (controlModeText) controlModeText->text = mode == ControlMode::touch ? "TOUCH HUD" : "KEYBOARD / MOUSE";
  if (simpleModeHighlight) simpleModeHighlight->SetActive(mode == ControlMode::simple);
  if (touchModeHighlight) touchModeHighlight->SetActive(mode == ControlMode::touch);
  const int volume = GameSettings::MasterVolume();
  if (volumeText) volumeText->text = std::to_string(volume) + " %";
  // The cast comes before the division: 80 gives 0.8, while integer division would give 0 for 80.
  if (volumeBar) volumeBar->fillAmount = static_cast<float>(volume) / 100.0f;
  if (sensitivityText) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f x", static_cast<double>(GameSettings::LookSensitivityFactor()));
    sensitivityText->text = buf;
  }
}

}  // namespace game
