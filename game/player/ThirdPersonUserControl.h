#pragma once
// The hero's movement input: reads movement, jump, sprint and crouch and drives the character
// motor once per physics step, relative to the main camera. In simple mode the engine axes
// "Horizontal"/"Vertical" (keyboard, left stick) move; in touch mode the HUD joystick (doubled,
// so half a deflection is full speed) plus the virtual axes "HorizontalJoystick"/"VerticalJoystick".
// Holding "Sprint" without a weapon in hand runs straight along the camera's flattened forward.
// Its presence also marks the entity as the player for the weapon code. Once the hero's health
// says it is dead, input is ignored: the motor is asked for no move, no jump and no sprint.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

class PlayerHealthManager;

class ThirdPersonUserControl : public engine::Component {
 public:
  bool isSprinting = false;  // state: sprint mode of this step
  float h = 0;               // state: horizontal input of this step
  float v = 0;               // state: vertical input of this step

  /// The world-space move request of the last physics step.
  const engine::Vector3& moveRequest() const { return m_Move; }
  /// A jump press is waiting for the next physics step.
  bool jumpPending() const { return m_Jump; }

  static void Reflect(engine::TypeBuilder<ThirdPersonUserControl>& t);

 protected:
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  bool Dead() const;

  engine::Ref<ThirdPersonCharacter> m_Character;
  engine::Ref<engine::Transform> m_Cam;  // the main camera's transform; absent: world-relative controls
  engine::Vector3 m_CamForward{0, 0, 1};
  engine::Vector3 m_Move{0, 0, 0};
  bool m_Jump = false;  // a jump press waiting for the next physics step
  engine::Ref<engine::Animator> animator;
  engine::Ref<PlayerHealthManager> health;  // absent: the hero is always alive
};

}  // namespace game
