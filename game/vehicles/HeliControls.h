#pragma once
// Reads the pilot's input for the helicopter: the "Vertical", "Horizontal" and "UpDown" axes plus
// the HUD's three joysticks (move, climb, turn), while the engine is on; in the simple control
// mode the "Yaw" keys and "Mouse X" turn it too (desktop players have no turn joystick). Every
// frame it hands the inputs and the engine flag to Movement; with the engine off the last inputs
// stay in force. The vehicle entry switches `engineEnabled` on at the enter request and off once
// the pilot is out.

#include "engine/core/Reflect.h"

namespace game {

class Movement;
class GameplayUIHandler;

class HeliControls : public engine::Component {
 public:
  bool engineEnabled = false;  // the engine runs (set by the vehicle entry)

  /// Switches the engine (for scene events and scripted runs without a pilot).
  void SetEngineEnabled(bool on) { engineEnabled = on; }

  static void Reflect(engine::TypeBuilder<HeliControls>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<Movement> move;
  float vertical = 0, horizontal = 0, upDown = 0, rotate = 0;  // last inputs (sums may reach ±2)
  engine::Ref<GameplayUIHandler> ui;
};

}  // namespace game
