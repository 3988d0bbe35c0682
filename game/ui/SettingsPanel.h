#pragma once
// The settings panel of the main menu: control mode (keyboard/mouse/gamepad or the on-screen
// touch HUD), master volume and look sensitivity, each with buttons that change it by one step.
// Every change is stored at once (GameSettings) and applied at once; the labels and the volume
// bar show the stored values whenever the panel opens.

#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class SettingsPanel : public engine::Component {
 public:
  engine::Ref<engine::Entity> panel;                  // the panel shown by Open, hidden by Close
  engine::Ref<engine::Text> controlModeText;          // "KEYBOARD / MOUSE" or "TOUCH HUD"
  engine::Ref<engine::Text> volumeText;               // "80 %"
  engine::Ref<engine::Image> volumeBar;               // filled image, fill = volume / 100
  engine::Ref<engine::Text> sensitivityText;          // "1.25 x"
  engine::Ref<engine::Entity> simpleModeHighlight;    // shown while the simple mode is chosen
  engine::Ref<engine::Entity> touchModeHighlight;     // shown while the touch mode is chosen

  void Open();
  void Close();
  /// 1 = keyboard, mouse and gamepad; 2 = on-screen touch controls (others are ignored).
  void ChooseControlMode(int mode);
  void VolumeUp();
  void VolumeDown();
  void SensitivityUp();
  void SensitivityDown();
  /// Writes the stored values into the labels, the bar and the mode highlights.
  void Refresh();

  static void Reflect(engine::TypeBuilder<SettingsPanel>& t);

 protected:
  void Start() override;
};

}  // namespace game
