/*
 * Polls the input axes and HUD sticks into four stored inputs and passes them to Movement, which
 * does the flying. The reading is skipped while the engine is off, but the hand-over is not, so
 * Movement still learns of the engine flag. Start looks up the Movement on the same entity, which
 * Update relies on.
 */
#include "game/vehicles/HeliControls.h"

#include "engine/input/Input.h"
#include "engine/core/Mathf.h"
#include "engine/ui/Joystick.h"
#include "game/player/GameControl.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/Movement.h"

using namespace engine;

namespace game {

void HeliControls::Reflect(TypeBuilder<HeliControls>& t) {
  t.field("vertical", &HeliControls::vertical)
      .field("horizontal", &HeliControls::horizontal)
      .field("upDown", &HeliControls::upDown)
      .field("rotate", &HeliControls::rotate)
      .field("engineEnabled", &HeliControls::engineEnabled)
      .method("SetEngineEnabled", &HeliControls::SetEngineEnabled);
}

void HeliControls::Start() {
  move = entity().GetComponent<Movement>();
  // The helicopter flies in world space, never as part of whatever it was placed under.
  entity().transform().SetParent(nullptr, true);
  ui = GameplayUIHandler::Instance();
}

void HeliControls::Update() {
  if (engineEnabled) {
    GameplayUIHandler* hud = ui.get();
    // A missing stick reads as 0, so the axes work alone.
    auto stick = [](const Ref<Joystick>& j, bool horizontalAxis) {
      const Joystick* s = j.get();
      return s ? (horizontalAxis ? s->Horizontal() : s->Vertical()) : 0.0f;
    };
    vertical = VirtualInput::GetAxis("Vertical") + (hud ? stick(hud->moveXZJoystick, false) : 0);
    horizontal = VirtualInput::GetAxis("Horizontal") + (hud ? stick(hud->moveXZJoystick, true) : 0);
    upDown = VirtualInput::GetAxis("UpDown") + (hud ? stick(hud->moveYJoystick, false) : 0);
    // Assigned afresh, so nothing builds up from frame to frame. Yaw 1 plus mouse 1 gives 2, which
    // SetInputs cuts back to 1.
    rotate = hud ? stick(hud->rotateYJoystick, true) : 0;
    // Desktop players have no TURN joystick: the "Yaw" keys and the mouse turn it instead.
    if (GameControl::CurrentMode() == ControlMode::simple)
      rotate += VirtualInput::GetAxis("Yaw") + Mathf::Clamp(VirtualInput::GetAxis("Mouse X"), -1.0f, 1.0f);
  }
  move->SetInputs(vertical, horizontal, upDown, engineEnabled, rotate);
}

}  // namespace game
