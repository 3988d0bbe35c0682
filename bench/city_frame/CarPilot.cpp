/*
 * Steers a car along the street graph in one of two ways: Step writes wheel torques for a
 * simulated body, Glide moves a kinematic one directly. Both ask Goal for the offset to the lane
 * point, and Goal advances the shared route as a side effect, so a car can change between the two
 * without losing its place. Attach has to come first; until then both return without doing
 * anything.
 */
#include "CarPilot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace bench {

using namespace engine;

void CarPilot::Attach(Rigidbody& body, const StreetNetwork& network, const StreetSpot& start) {
  body_ = &body;
  wheels_.clear();
  // Front wheels first (they steer), whatever the order of the car's children.
  std::vector<WheelCollider*> wheels = body.GetComponentsInChildren<WheelCollider>();
  // Sorted by z in the car's own space, largest first, because Step steers whatever stands at
  // indices 0 and 1.
  std::stable_sort(wheels.begin(), wheels.end(), [&](WheelCollider* a, WheelCollider* b) {
    return body.transform().InverseTransformPoint(a->transform().position()).z >
           body.transform().InverseTransformPoint(b->transform().position()).z;
  });
  for (WheelCollider* w : wheels) wheels_.emplace_back(w);
  network_ = &network;
  route_ = start;
  target_ = start.segment + 1;
}

Vector3 CarPilot::Goal(const Vector3& pos) {
  Vector3 to = network_->LanePoint(route_.path, target_, route_.forward) - pos;
  to.y = 0;
  if (to.magnitude() < 5.0f) {
    // At most one node is passed per call. When no path leaves the junction, the car turns back
    // along the same path; either way counting restarts at node 0.
    if (++target_ >= network_->NodeCount(route_.path)) {
      if (!network_->NextPath(route_.path, route_.forward)) route_.forward = !route_.forward;
      target_ = 0;
    }
    to = network_->LanePoint(route_.path, target_, route_.forward) - pos;
    to.y = 0;
  }
  return to;
}

void CarPilot::Glide(float dt) {
  if (!body_ || !network_ || route_.path < 0) return;
  // Clears what the last Step left on the wheels, so old torque does not act while the body is
  // moved directly.
  for (const Ref<WheelCollider>& w : wheels_)
    if (w) w->motorTorque = w->brakeTorque = w->steerAngle = 0.0f;
  const Vector3 pos = body_->position();
  const Vector3 to = Goal(pos);
  Vector3 forward = body_->rotation() * Vector3::forward;
  forward.y = 0;
  const float angle = Vector3::SignedAngle(forward, to, Vector3::up);
  glideSpeed_ = cruiseSpeed * (std::abs(angle) > 35.0f ? 0.4f : 1.0f);
  // A 30 degree steer on a car of about 2.6 m between the axles turns on a radius of about 4.5 m.
  constexpr float kTurnRadius = 4.5f;  // m
  // Yaw rate is speed over radius: 9 m/s / 4.5 m is 2 rad/s, about 115 degrees per second, or 3.8
  // degrees in a 1/30 s frame.
  const float maxTurn = glideSpeed_ / kTurnRadius * Mathf::Rad2Deg * dt;
  const float yaw = std::atan2(forward.x, forward.z) * Mathf::Rad2Deg + Mathf::Clamp(angle, -maxTurn, maxTurn);
  const Quaternion heading = Quaternion::Euler(0, yaw, 0);
  body_->MoveRotation(heading);
  body_->MovePosition(pos + heading * Vector3::forward * (glideSpeed_ * dt));
}

void CarPilot::Step() {
  if (!body_ || !network_ || wheels_.size() < 4 || route_.path < 0) return;
  const Transform& t = body_->transform();
  const Vector3 pos = t.position();
  const Vector3 to = Goal(pos);
  Vector3 forward = t.forward();
  forward.y = 0;
  const float angle = Vector3::SignedAngle(forward, to, Vector3::up);  // positive: the goal is to the right
  const float steer = Mathf::Clamp(angle, -30.0f, 30.0f);
  const float speed = Vector3::Dot(body_->velocity(), forward.normalized());
  const float wanted = cruiseSpeed * (std::abs(angle) > 35.0f ? 0.4f : 1.0f);
  const float error = wanted - speed;
  // Full torque from 2 m/s too slow (2 * 250 = 500). Braking starts only beyond 1 m/s too fast, so
  // the car coasts in between instead of switching back and forth.
  const float motor = error > 0 ? Mathf::Clamp(error * 250.0f, 0.0f, 500.0f) : 0.0f;
  const float brake = error < -1.0f ? Mathf::Clamp(-error * 400.0f, 0.0f, 2000.0f) : 0.0f;
  for (size_t i = 0; i < wheels_.size(); ++i) {
    if (!wheels_[i]) continue;
    wheels_[i]->steerAngle = i < 2 ? steer : 0.0f;
    wheels_[i]->motorTorque = motor;
    wheels_[i]->brakeTorque = brake;
  }
}

}  // namespace bench
