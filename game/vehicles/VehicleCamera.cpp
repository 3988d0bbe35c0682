/*
 * Places the camera once per frame, after the view key has been read. A non-zero Switch picks a
 * fixed view point and ends the frame there; otherwise the chase view turns the camera first and
 * then derives its position from that new rotation. Without a target nothing moves and the key is
 * ignored.
 */
#include "game/vehicles/VehicleCamera.h"

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace game {

using namespace engine;

void VehicleCamera::Reflect(TypeBuilder<VehicleCamera>& t) {
  t.field("target", &VehicleCamera::target)
      .field("smooth", &VehicleCamera::smooth)
      .field("distance", &VehicleCamera::distance)
      .field("height", &VehicleCamera::height)
      .field("Angle", &VehicleCamera::Angle)
      .field("lineOfSightMask", &VehicleCamera::lineOfSightMask)
      .field("cameraSwitchView", &VehicleCamera::cameraSwitchView)
      .field("Switch", &VehicleCamera::Switch)
      .method("NextView", &VehicleCamera::NextView);
}

// With two view points Switch runs 0, 1, 2, 0; with none, 1 already exceeds the size and it stays
// 0.
void VehicleCamera::NextView() {
  ++Switch;
  if (Switch > static_cast<int>(cameraSwitchView.size())) Switch = 0;
}

float VehicleCamera::AdjustLineOfSight(Vector3 from, Vector3 direction) {
  RaycastHit hit;
  if (Physics::Raycast(from, direction, hit, distance, lineOfSightMask, QueryTriggerInteraction::Ignore))
    return hit.distance;
  return distance;
}

void VehicleCamera::Update() {
  Transform* t = target.get();
  if (!t) return;
  const float dt = Time::deltaTime();

  if (Input::GetKeyDown(KeyCode::C)) NextView();

  if (Switch != 0) {
    // The view number survives vehicle changes: one beyond the new vehicle's view points (or a
    // view point that is gone) is the chase view.
    Transform* view = Switch <= static_cast<int>(cameraSwitchView.size())
                          ? cameraSwitchView[static_cast<size_t>(Switch - 1)].get()
                          : nullptr;
    if (view) {
      transform().SetPosition(view->position());
      // Position snaps to the moving view point, while rotation only eases towards it.
      transform().SetRotation(Quaternion::Slerp(transform().rotation(), view->rotation(), 5 * dt));
      return;
    }
    // Falls through, so the chase view takes over in this same frame.
    Switch = 0;
  }

  // Chase view.
  const Vector3 cam = transform().eulerAngles();
  const Vector3 veh = t->eulerAngles();
  // The angle variant turns the short way across 0/360: from 350 to 10 is 20 degrees.
  const float pitch = Mathf::SmoothDampAngle(cam.x, veh.x + Angle, xVelocity, smooth, Mathf::Infinity, dt);
  const float yaw = Mathf::SmoothDampAngle(cam.y, veh.y, yVelocity, smooth, Mathf::Infinity, dt);
  // Zero roll keeps the horizon level when the vehicle leans.
  transform().SetEulerAngles({pitch, yaw, 0});

  const Vector3 dir = transform().rotation() * Vector3{0, 0, -1};
  const Vector3 p = t->position() + Vector3{0, height, 0};
  const float d = AdjustLineOfSight(p, dir);
  // With the default 20 degrees and 5 m, an unblocked eye sits about 4.7 m behind and 1.7 m above
  // p.
  transform().SetPosition(p + dir * d);
}

}  // namespace game
