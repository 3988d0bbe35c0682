#include "game/vehicles/Movement.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/vehicles/HeliAudioManager.h"
#include "game/vehicles/Rotator.h"

using namespace engine;

namespace game {

void Movement::Reflect(TypeBuilder<Movement>& t) {
  t.field("vertical", &Movement::vertical)
      .field("horizontal", &Movement::horizontal)
      .field("upDown", &Movement::upDown)
      .field("rotate", &Movement::rotate)
      .field("engineEnabled", &Movement::engineEnabled)
      .field("movementSpeed", &Movement::movementSpeed)
      .field("movementSmoothness", &Movement::movementSmoothness)
      .field("movementAngle", &Movement::movementAngle)
      .field("yRotationSpeed", &Movement::yRotationSpeed)
      .field("moveOnPercentage", &Movement::moveOnPercentage)
      .field("verticalVel", &Movement::verticalVel)
      .field("horizontalVel", &Movement::horizontalVel)
      .field("upDownVel", &Movement::upDownVel)
      .field("yAngleVelocity", &Movement::yAngleVelocity)
      .field("xAngleVelocity", &Movement::xAngleVelocity)
      .field("zAngleVelocity", &Movement::zAngleVelocity)
      .field("zVel", &Movement::zVel)
      .field("xVel", &Movement::xVel)
      .field("yVelocity", &Movement::yVelocity)
      .field("yAngle", &Movement::yAngle)
      .field("xAngle", &Movement::xAngle)
      .field("zAngle", &Movement::zAngle)
      .field("upDownSpeed", &Movement::upDownSpeed)
      .field("upDownSmoothness", &Movement::upDownSmoothness)
      .field("fanRotationSpeed", &Movement::fanRotationSpeed)
      .field("bodyTransform", &Movement::bodyTransform)
      .field("flying", &Movement::flying_);
}

void Movement::SetInputs(float vertical_, float horizontal_, float upDown_, bool engineEnabled_, float rotate_) {
  vertical = vertical_;
  horizontal = horizontal_;
  upDown = upDown_;
  engineEnabled = engineEnabled_;
  rotate = Mathf::Clamp(rotate_, -1.0f, 1.0f);
}

void Movement::Start() {
  audioManager = entity().GetComponent<HeliAudioManager>();
  rotator = entity().GetComponent<Rotator>();
  rb = entity().GetComponent<Rigidbody>();
}

float Movement::GroundClearance(const Vector3& from, float wanted) const {
  // A moved body is placed at its target, not swept there: a descent of several centimetres a
  // frame would sink the skids into the street. The root (the bottom of the skids) stops on the
  // first surface below it that is not part of this helicopter.
  const float lift = 0.5f;
  for (const RaycastHit& hit : Physics::RaycastAll(from + Vector3::up * lift, Vector3::down, lift + wanted,
                                                   Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
    if (hit.rigidbody == rb.get()) continue;
    return Mathf::Max(0.0f, hit.distance - lift);
  }
  return wanted;
}

void Movement::Update() {
  const float dt = Time::deltaTime();
  rotator->Rotate(engineEnabled, fanRotationSpeed);
  const bool isMoving = vertical != 0 || horizontal != 0 || upDown != 0;
  flying_ = rotator->GetCurrentRotationSpeed() > fanRotationSpeed * moveOnPercentage;

  Rigidbody& body = *rb;
  if (flying_) {
    // Keep the root level: only its yaw survives.
    const Quaternion now = body.rotation();
    const Quaternion level = Quaternion::Euler(0, now.eulerAngles().y, 0);
    if (Quaternion::Angle(now, level) > 0.001f) body.SetRotation(level);
    body.useGravity = false;

    yVelocity = Mathf::SmoothDamp(yVelocity, upDownSpeed * upDown, upDownVel, upDownSmoothness, Mathf::Infinity, dt);
    xVel = Mathf::SmoothDamp(xVel, movementSpeed * horizontal, horizontalVel, movementSmoothness, Mathf::Infinity, dt);
    zAngle = Mathf::SmoothDamp(zAngle, movementAngle * horizontal, zAngleVelocity, movementSmoothness, Mathf::Infinity, dt);
    zVel = Mathf::SmoothDamp(zVel, movementSpeed * vertical, verticalVel, movementSmoothness, Mathf::Infinity, dt);
    xAngle = Mathf::SmoothDamp(xAngle, movementAngle * vertical, xAngleVelocity, movementSmoothness, Mathf::Infinity, dt);
    // Climb, strafe and forward travel go into one move: separate moves in one frame would each
    // start from the same body position and only the last would count.
    Vector3 step = Vector3::up * (yVelocity * dt) + level * Vector3::right * (xVel * dt) +
                   level * Vector3::forward * (zVel * dt);
    if (step.y < 0) step.y = -GroundClearance(body.position(), -step.y);
    body.MovePosition(body.position() + step);
    // The airframe pitches towards forward travel and rolls against sideways travel.
    if (Transform* b = bodyTransform.get()) b->SetLocalEulerAngles({xAngle, 0, -zAngle});

    yAngle = Mathf::SmoothDamp(yAngle, rotate * yRotationSpeed, yAngleVelocity, movementSmoothness, Mathf::Infinity, dt);
    body.SetAngularVelocity(Vector3::up * (yAngle * dt));
    body.constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    if (!isMoving) body.SetVelocity(Vector3::zero);
  } else {
    body.constraints = RigidbodyConstraints::None;
    body.useGravity = true;
  }
  audioManager->SetPitch(engineEnabled, isMoving);
}

}  // namespace game
