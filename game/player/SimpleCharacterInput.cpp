/*
 * Feeds the character on this entity with movement and buttons: Update collects the jump press,
 * FixedUpdate turns the axes into a direction and calls Move.
 */
#include "game/player/SimpleCharacterInput.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace game {

using namespace engine;

void SimpleCharacterInput::Reflect(TypeBuilder<SimpleCharacterInput>& t) {
  t.field("cameraRelative", &SimpleCharacterInput::cameraRelative);
}

void SimpleCharacterInput::Start() { character = GetComponent<ThirdPersonCharacter>(); }

void SimpleCharacterInput::Update() {
  // A press shows for one frame only, and a frame may have no fixed step, so it is held until Move
  // has received it.
  if (!jump) jump = VirtualInput::GetButtonDown("Jump");
}

void SimpleCharacterInput::FixedUpdate() {
  if (!character || !character->isActiveAndEnabled()) return;
  const float h = VirtualInput::GetAxis("Horizontal");
  const float v = VirtualInput::GetAxis("Vertical");
  Vector3 move{h, 0, v};
  if (cameraRelative) {
    if (Entity* cam = World::Current().FindWithTag("MainCamera")) {
      const Transform& ct = cam->transform();
      Vector3 forward = ct.forward();
      // Flattened and renormalized so that camera pitch does not slow the hero: looking 60° down
      // leaves a forward length of 0.5, brought back to 1.
      forward.y = 0;
      forward = forward.normalized();
      Vector3 right = ct.right();
      right.y = 0;
      right = right.normalized();
      move = forward * v + right * h;
    }
  }
  const bool crouch = Input::GetKey(KeyCode::C);
  const bool sprint = VirtualInput::GetButton("Sprint");
  character->Move(move, crouch, jump, sprint, true, false);
  jump = false;
}

}  // namespace game
