/*
 * Gathers driving figures from physics callbacks. Start fixes the reference position, heading and
 * time, FixedUpdate compares each step with the one before, and OnCollisionStay adds contact
 * depth. Private members such as last_, lastYaw_ and wasOffRoad_ carry state between steps.
 * Distance and uprightness are recorded even without a VehicleControl; the rest of FixedUpdate
 * needs one.
 */
#include "game/traffic/TripRecorder.h"

#include <algorithm>

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelHit.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using namespace engine;

void TripRecorder::Reflect(TypeBuilder<TripRecorder>& t) {
  t.field("roadTags", &TripRecorder::roadTags)
      .field("distance", &TripRecorder::distance)
      .field("maxSpeed", &TripRecorder::maxSpeed)
      .field("timeTo100", &TripRecorder::timeTo100)
      .field("minUpright", &TripRecorder::minUpright)
      .field("offRoadSteps", &TripRecorder::offRoadSteps)
      .field("kerbSteps", &TripRecorder::kerbSteps)
      .field("lastOffRoad", &TripRecorder::lastOffRoad)
      .field("offRoadPoints", &TripRecorder::offRoadPoints)
      .field("maxCarPenetration", &TripRecorder::maxCarPenetration)
      .field("onRoad", &TripRecorder::onRoad)
      .field("handBrakeYaw", &TripRecorder::handBrakeYaw)
      .field("maxDriftAngle", &TripRecorder::maxDriftAngle)
      .field("maxHandBrakeSlip", &TripRecorder::maxHandBrakeSlip);
}

void TripRecorder::Start() {
  movingLayers_ = 0;
  // A layer name that yields a negative index is skipped, because shifting by it would be
  // undefined; index 9 would set bit 9 (0x200).
  for (const char* name : {"Vehicle", "Player", "NPC", "Ragdoll", "Pickup"})
    if (int l = LayerMask::NameToLayer(name); l >= 0) movingLayers_ |= 1u << l;
  car_ = GetComponent<VehicleControl>();
  last_ = transform().position();
  lastYaw_ = transform().eulerAngles().y;
  startTime_ = Time::fixedTime();
  started_ = true;
}

void TripRecorder::FixedUpdate() {
  // Until Start has run, last_ does not hold the car's position, and a step measured from it would
  // add a false jump to distance.
  if (!started_) return;
  const Vector3 p = transform().position();
  distance += Vector3::Distance({p.x, 0, p.z}, {last_.x, 0, last_.z});
  last_ = p;
  minUpright = std::min(minUpright, transform().up().y);
  const float yaw = transform().eulerAngles().y;
  VehicleControl* car = car_.get();
  if (!car) return;
  maxSpeed = std::max(maxSpeed, car->speed);
  // The negative start value works as a latch: once a time is written, later crossings of 100
  // leave it alone.
  if (timeTo100 < 0 && car->speed >= 100) timeTo100 = static_cast<float>(Time::fixedTime() - startTime_);
  if (car->brake) {
    // DeltaAngle takes the short way round, so going from 350 to 10 degrees adds 20, not 340. Abs
    // lets left and right turns add up instead of cancelling.
    handBrakeYaw += Mathf::Abs(Mathf::DeltaAngle(lastYaw_, yaw));
    if (auto* rb = GetComponent<Rigidbody>(); rb && car->speed > 10) {
      const Vector3 v = rb->velocity(), f = transform().forward();
      maxDriftAngle = std::max(maxDriftAngle, Vector3::Angle({v.x, 0, v.z}, {f.x, 0, f.z}));
    }
  }
  // Updated with the brake on or off, so the first braked step adds just its own turn.
  lastYaw_ = yaw;
  const auto& wheels = car->wheelComponents();
  auto isRoad = [&](const Entity& ground) {
    return std::find(roadTags.begin(), roadTags.end(), ground.tag) != roadTags.end();
  };
  bool kerb = false;
  for (size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider* w = wheels[i].collider.get();
    WheelHit hit;
    if (!w || !w->GetGroundHit(hit) || !hit.collider) continue;
    // Wheels from index 2 on are taken as the rear ones, so the order of wheelComponents() matters
    // here.
    if (car->brake && i >= 2) maxHandBrakeSlip = std::max(maxHandBrakeSlip, Mathf::Abs(hit.sidewaysSlip));
    if (!isRoad(hit.collider->entity())) {
      kerb = true;
      lastOffRoad = hit.collider->entity().name;
    }
  }
  if (kerb) kerbSteps++;
  // The ground under the car's centre: a ray from just above it, past the car itself and
  // everything that moves.
  bool offRoad = false;
  const Vector3 up = transform().up();
  RaycastHit ground;
  const LayerMask groundOnly = LayerMask(Physics::DefaultRaycastLayers.value & ~movingLayers_);
  // The ray starts 0.5 above the origin and runs 5 along the car's own down axis, reaching 4.5
  // below it. A miss leaves offRoad false, so onRoad becomes true.
  if (Physics::Raycast(p + up * 0.5f, -up, ground, 5.0f, groundOnly, QueryTriggerInteraction::Ignore) && ground.collider &&
      !isRoad(ground.collider->entity())) {
    offRoad = true;
    lastOffRoad = ground.collider->entity().name;
  }
  if (offRoad) offRoadSteps++;
  onRoad = !offRoad;
  // A point is added on the change from road to off road, so one long excursion uses a single
  // place.
  if (offRoad && !wasOffRoad_ && offRoadPoints.size() < 8) offRoadPoints.push_back(p);
  wasOffRoad_ = offRoad;
}

void TripRecorder::OnCollisionStay(const Collision& collision) {
  Transform* other = collision.transform ? collision.transform->root() : nullptr;
  if (!other || other == &transform() || !other->entity().GetComponent<VehicleControl>()) return;
  // Separation is negative while bodies overlap: -0.03 counts as 0.03 deep, and a positive gap
  // cannot beat the starting 0.
  for (const ContactPoint& c : collision.contacts) maxCarPenetration = std::max(maxCarPenetration, -c.separation);
}

}  // namespace game
