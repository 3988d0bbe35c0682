#pragma once
// A plain controller for the character motor: the "Horizontal"/"Vertical" axes move the character
// in world space (or relative to the main camera when one exists), "Jump" jumps, "Sprint" sprints
// and C crouches. Used by test scenes and scripted runs that need no touch HUD.

#include "engine/core/Reflect.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

class SimpleCharacterInput : public engine::Component {
 public:
  bool cameraRelative = true;  // move relative to the camera tagged "MainCamera" when there is one

  static void Reflect(engine::TypeBuilder<SimpleCharacterInput>& t);

 protected:
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  engine::Ref<ThirdPersonCharacter> character;
  bool jump = false;  // latched in a frame, consumed by exactly one physics step
};

}  // namespace game
