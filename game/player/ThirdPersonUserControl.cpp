#include "game/player/ThirdPersonUserControl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Joystick.h"
#include "game/player/GameControl.h"
#include "game/player/PlayerHealthManager.h"
#include "game/ui/GameplayUIHandler.h"

namespace game {

using namespace engine;

void ThirdPersonUserControl::Reflect(TypeBuilder<ThirdPersonUserControl>& t) {
  t.field("m_Character", &ThirdPersonUserControl::m_Character)
      .field("m_Cam", &ThirdPersonUserControl::m_Cam)
      .field("m_CamForward", &ThirdPersonUserControl::m_CamForward)
      .field("m_Move", &ThirdPersonUserControl::m_Move)
      .field("m_Jump", &ThirdPersonUserControl::m_Jump)
      .field("isSprinting", &ThirdPersonUserControl::isSprinting)
      .field("h", &ThirdPersonUserControl::h)
      .field("v", &ThirdPersonUserControl::v);
}

void ThirdPersonUserControl::Awake() {
  animator = GetComponent<Animator>();
  // Looked up by tag rather than Camera::main(): while the scene is being created the camera may
  // not have been enabled yet, but it exists.
  for (Entity* e : World::Current().FindGameObjectsWithTag("MainCamera")) {
    const Camera* cam = e->GetComponent<Camera>();
    if (cam && cam->enabled()) {
      m_Cam = &e->transform();
      break;
    }
  }
  if (!m_Cam) {
    Log::Warning("ThirdPersonUserControl: no main camera found; a camera tagged \"MainCamera\" is needed for "
                 "camera-relative controls, moving relative to the world axes");
  }
  m_Character = GetComponent<ThirdPersonCharacter>();
  health = GetComponent<PlayerHealthManager>();
}

bool ThirdPersonUserControl::Dead() const {
  const PlayerHealthManager* h = health.get();
  return h != nullptr && !h->isAlive;
}

void ThirdPersonUserControl::Update() {
  if (Dead()) {
    m_Jump = false;
    return;
  }
  if (m_Jump) return;  // kept until a physics step consumes it
  m_Jump = GameControl::CurrentMode() == ControlMode::touch ? VirtualInput::GetButtonDown("Jump")
                                                            : Input::GetButtonDown("Jump");
}

void ThirdPersonUserControl::FixedUpdate() {
  bool crouch = false;
  isSprinting = false;
  if (Dead()) {
    // The motor still runs with an empty request, so the body comes to rest on the ground.
    h = v = 0;
    m_Move = Vector3::zero;
    m_Jump = false;
    if (ThirdPersonCharacter* motor = m_Character.get()) motor->Move(m_Move, false, false, false, true, false);
    return;
  }
  if (VirtualInput::GetButton("Sprint")) {
    // No sprinting with a weapon in hand: the step goes on as a normal one.
    const Animator* a = animator.get();
    isSprinting = !(a && a->GetBool("isHoldingWeapon"));
  }
  if (isSprinting) {
    h = 0;
    v = 1;
  } else {
    if (GameControl::CurrentMode() == ControlMode::touch) {
      float jx = 0, jy = 0;
      if (GameplayUIHandler* hud = GameplayUIHandler::Instance())
        if (Joystick* stick = hud->playerJoystick.get()) {
          jx = stick->Horizontal();
          jy = stick->Vertical();
        }
      // Doubled: half a deflection already asks for full speed (the motor normalises).
      h = VirtualInput::GetAxis("HorizontalJoystick") + 2 * jx;
      v = VirtualInput::GetAxis("VerticalJoystick") + 2 * jy;
    } else {
      h = Input::GetAxis("Horizontal");
      v = Input::GetAxis("Vertical");
    }
    crouch = Input::GetKey(KeyCode::C);
  }

  if (Transform* cam = m_Cam.get()) {
    Vector3 forward = cam->forward();
    forward.y = 0;
    m_CamForward = forward.normalized();
    m_Move = m_CamForward * v + cam->right() * h;
  } else {
    m_Move = Vector3::forward * v + Vector3::right * h;
  }

  if (ThirdPersonCharacter* motor = m_Character.get()) motor->Move(m_Move, crouch, m_Jump, isSprinting, true, false);
  m_Jump = false;
}

}  // namespace game
