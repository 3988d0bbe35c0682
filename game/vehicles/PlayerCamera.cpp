#include "game/vehicles/PlayerCamera.h"

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Window.h"
#include "game/player/FixedTouchField.h"
#include "game/player/GameControl.h"
#include "game/ui/GameSettings.h"
#include "game/ui/GameplayUIHandler.h"

namespace game {

using namespace engine;

void PlayerCamera::Reflect(TypeBuilder<PlayerCamera>& t) {
  t.field("target", &PlayerCamera::target)
      .field("lineOfSightMask", &PlayerCamera::lineOfSightMask)
      .field("smoothTime", &PlayerCamera::smoothTime)
      .field("smoothRotate", &PlayerCamera::smoothRotate)
      .field("xSpeed", &PlayerCamera::xSpeed)
      .field("ySpeed", &PlayerCamera::ySpeed)
      .field("yMinLimit", &PlayerCamera::yMinLimit)
      .field("yMaxLimit", &PlayerCamera::yMaxLimit)
      .field("cameraDistance", &PlayerCamera::cameraDistance)
      .field("groundClearance", &PlayerCamera::groundClearance)
      .field("targetOffset", &PlayerCamera::targetOffset)
      .field("visibleMouseCursor", &PlayerCamera::visibleMouseCursor)
      .field("x", &PlayerCamera::x)
      .field("y", &PlayerCamera::y)
      .field("z", &PlayerCamera::z)
      .field("xSmooth", &PlayerCamera::xSmooth)
      .field("ySmooth", &PlayerCamera::ySmooth)
      .field("zSmooth", &PlayerCamera::zSmooth)
      .field("distance", &PlayerCamera::distance);
}

float PlayerCamera::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return Mathf::Clamp(angle, min, max);
}

float PlayerCamera::AdjustLineOfSight(Vector3 from, Vector3 direction) {
  RaycastHit hit;
  // Trigger volumes (water, mission zones) never block the view.
  if (Physics::Raycast(from, direction, hit, distance, lineOfSightMask, QueryTriggerInteraction::Ignore))
    return hit.distance;
  return distance;
}

float PlayerCamera::GroundLift(Vector3 pivot, Vector3 direction, Vector3 side) const {
  const Vector3 eye = pivot + side + direction * distance;
  // Down onto the surface under the eye, from the pivot's height (the hero's head: no roof of a
  // street sits lower), as far as the clearance below the eye.
  const float top = Mathf::Max(pivot.y, eye.y);
  RaycastHit ground;
  if (!Physics::Raycast(Vector3{eye.x, top, eye.z}, Vector3{0, -1, 0}, ground, top - eye.y + groundClearance,
                        lineOfSightMask, QueryTriggerInteraction::Ignore))
    return 0;
  float lift = ground.point.y + groundClearance - eye.y;
  if (lift <= 0) return 0;
  // Not up through a ceiling over the hero.
  RaycastHit roof;
  if (Physics::Raycast(pivot, Vector3{0, 1, 0}, roof, lift + groundClearance, lineOfSightMask, QueryTriggerInteraction::Ignore))
    lift = Mathf::Max(0.0f, Mathf::Min(lift, roof.distance - groundClearance));
  return lift;
}

float PlayerCamera::CameraMotion(float speed, float angle) {
  return Mathf::PingPong(static_cast<float>(Time::time()) * speed, angle) - angle / 2;
}

void PlayerCamera::Start() {
  Window::SetCursorVisible(visibleMouseCursor);
  const Vector3 angles = transform().eulerAngles();
  x = angles.y;
  // Euler angles read back in 0..360; a camera pitched slightly up (350) is −10, not past the
  // lower limit.
  y = angles.x > 180 ? angles.x - 360 : angles.x;
}

void PlayerCamera::LateUpdate() {
  Transform* t = target.get();
  if (!t) return;
  const float dt = Time::deltaTime();

  // 1. Look input by control mode, scaled by the player's look sensitivity (menu settings).
  const float sensitivity = GameSettings::LookSensitivityFactor();
  switch (GameControl::CurrentMode()) {
    case ControlMode::touch: {
      Vector2 drag{0, 0};
      if (GameplayUIHandler* hud = GameplayUIHandler::Instance())
        if (FixedTouchField* field = hud->playerTouchField.get()) drag = field->TouchDist;
      const float camX = VirtualInput::GetAxis("Camera X");
      const float camY = VirtualInput::GetAxis("Camera Y");
      x += (camX + drag.x) * xSpeed * 0.02f * sensitivity;
      y += (camY + drag.y) * ySpeed * -0.02f * sensitivity;
      xSmooth2 = Mathf::SmoothDamp(xSmooth2, camX / 5, xSmooth2Velocity, 0.1f, Mathf::Infinity, dt);
      ySmooth2 = Mathf::SmoothDamp(ySmooth2, camY / 5, ySmooth2Velocity, 0.1f, Mathf::Infinity, dt);
      break;
    }
    case ControlMode::simple:
      x += VirtualInput::GetAxis("Mouse X") * xSpeed * 0.02f * sensitivity;
      y -= VirtualInput::GetAxis("Mouse Y") * ySpeed * 0.02f * sensitivity;
      xSmooth2 = Mathf::SmoothDamp(xSmooth2, Input::GetAxis("Mouse X") / 5, xSmooth2Velocity, 0.1f, Mathf::Infinity, dt);
      ySmooth2 = Mathf::SmoothDamp(ySmooth2, Input::GetAxis("Mouse Y") / 5, ySmooth2Velocity, 0.1f, Mathf::Infinity, dt);
      break;
  }

  // 2.-4. Limits, distance (closer when looking up), smoothed rotation.
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  distance = Mathf::SmoothDamp(distance, Mathf::Clamp(y / 30, -100.0f, 0.0f) + cameraDistance, distanceVelocity, 0.2f,
                               Mathf::Infinity, dt);
  xSmooth = Mathf::SmoothDamp(xSmooth, x, xVelocity, smoothTime, Mathf::Infinity, dt);
  ySmooth = Mathf::SmoothDamp(ySmooth, y, yVelocity, smoothTime, Mathf::Infinity, dt);
  rotation = Quaternion::Euler(ySmooth, xSmooth, zSmooth);

  // 5. The look-at point sways a little with the look input.
  const Vector3 wantedPos = transform().right() * Mathf::Clamp(xSmooth2, -0.4f, 0.4f) +
                            Vector3{0, targetOffset.y - Mathf::Clamp(ySmooth2, -0.2f, 0.2f), 0};
  targetPos = Vector3::SmoothDamp(targetPos, wantedPos, posVelocity, smoothRotate, Mathf::Infinity, dt);

  // 6.-7. Back from the look-at point, never through a wall (no smoothing of the pull-in). Looking
  // up, the look-at point rises where the eye would otherwise sink under the ground behind the
  // hero; the sweep then starts there, so the street no longer counts as a wall and pulls the
  // camera onto the hero.
  const Vector3 dir = rotation * Vector3{0, 0, -1};
  transform().SetRotation(rotation);
  const Vector3 side = transform().TransformDirection(Vector3{targetOffset.x, 0, 0.1f});
  Vector3 lookAt = t->position() + targetPos;
  lookAt.y += GroundLift(lookAt, dir, side);
  const float d = AdjustLineOfSight(lookAt, dir);
  transform().SetPosition(lookAt + side + dir * d);
}

}  // namespace game
