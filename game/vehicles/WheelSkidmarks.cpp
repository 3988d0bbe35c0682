#include "game/vehicles/WheelSkidmarks.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace game {

void WheelSkidmarks::Reflect(TypeBuilder<WheelSkidmarks>& t) {
  t.field("skidCaller", &WheelSkidmarks::skidCaller)
      .field("startSlipValue", &WheelSkidmarks::startSlipValue)
      .field("lastSkidmark", &WheelSkidmarks::lastSkidmark);
}

void WheelSkidmarks::Start() {
  skidCaller = &transform().root()->entity();
  wheel_col = GetComponent<WheelCollider>();
  body = skidCaller->GetComponent<Rigidbody>();
  if (!body) body = GetComponentInParent<Rigidbody>();
  skidmarks = World::Current().FindObjectOfType<Skidmarks>();
  // A scene without marks (a test room, the gallery) is valid: say so once, as information.
  if (!skidmarks) Log::Info(kNoSkidmarksMessage);
}

void WheelSkidmarks::OnDisable() {
  // A wheel switched off (a bike wheel in the air) starts a fresh strip when it is back on,
  // instead of joining the old one across the gap.
  lastSkidmark = -1;
}

void WheelSkidmarks::FixedUpdate() {
  Skidmarks* marks = skidmarks.get();
  const WheelCollider* wheel = wheel_col.get();
  if (!marks || !wheel) return;
  WheelHit hit;
  const float slip = wheel->GetGroundHit(hit) ? std::fabs(hit.sidewaysSlip) : 0.0f;
  if (!(slip > startSlipValue)) {
    lastSkidmark = -1;
    return;
  }
  const Vector3 velocity = body ? body->velocity() : Vector3::zero;
  const Vector3 position = hit.point + velocity * (2.0f * Time::fixedDeltaTime());
  lastSkidmark = marks->AddSkidMark(position, hit.normal, slip * 0.5f, lastSkidmark);
}

}  // namespace game
