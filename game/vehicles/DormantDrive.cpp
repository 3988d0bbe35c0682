#include "game/vehicles/DormantDrive.h"

#include <cmath>

#include "engine/core/Mathf.h"

namespace game {

using namespace engine;

namespace {

constexpr float kStandSpeed = 1e-3f;  // m/s below which the car stands
constexpr int kMaxWheels = 8;

float YawOf(const Quaternion& rotation) {
  const Vector3 f = rotation * Vector3::forward;
  if (f.x * f.x + f.z * f.z < 1e-8f) return 0;
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

}  // namespace

void DormantDrive::Begin(const Vector3& position, const Quaternion& rotation, float forwardSpeed, float groundY) {
  speed_ = forwardSpeed;
  rideHeight_ = position.y - groundY;
  Resync(position, rotation, groundY);
}

void DormantDrive::Resync(const Vector3& position, const Quaternion& rotation, float groundY) {
  position_ = position;
  groundY_ = groundY;
  yaw_ = YawOf(rotation);
  tilt_ = (Quaternion::AngleAxis(yaw_, Vector3::up).Inverse() * rotation).normalized();
}

Quaternion DormantDrive::rotation() const { return (Quaternion::AngleAxis(yaw_, Vector3::up) * tilt_).normalized(); }

Vector3 DormantDrive::heading() const {
  const float a = yaw_ * Mathf::Deg2Rad;
  return {std::sin(a), 0, std::cos(a)};
}

float DormantDrive::WheelRpm(float radius) const {
  return speed_ / Mathf::Max(radius, 0.01f) * 60.0f / (2.0f * Mathf::PI);
}

void DormantDrive::Step(const Figures& car, const Wheel* wheels, int count, float dt) {
  if (dt <= 0) return;
  count = Mathf::Clamp(count, 0, kMaxWheels);
  const float r = Mathf::Max(car.radius, 0.01f);
  // Each rolling wheel's spin inertia counts as this much mass moving with the car.
  const float wheelInertia = Mathf::Max(0.5f * Mathf::Max(car.wheelMass, 0.01f) * r * r, 1e-4f) / (r * r);
  const float load = count > 0 ? Mathf::Max(car.mass, 0.01f) * car.gravity / static_cast<float>(count) : 0.0f;

  float drive = 0, brake = 0;  // N at the ground, summed over the wheels
  for (int i = 0; i < count; ++i) {
    drive += wheels[i].motorTorque / r;
    brake += Mathf::Max(wheels[i].brakeTorque, 0.0f) / r;
  }
  float dir = speed_ > kStandSpeed ? 1.0f : (speed_ < -kStandSpeed ? -1.0f : 0.0f);
  const float before = speed_;
  if (dir == 0) {
    // Standing: the brakes hold unless the drive overcomes them.
    if (Mathf::Abs(drive) <= brake) {
      speed_ = 0;
      count = 0;  // nothing moves; the heading keeps
    } else {
      dir = drive > 0 ? 1.0f : -1.0f;
    }
  }
  if (count > 0) {
    // The rolling wheels and the body accelerate together; a wheel asking for more than its grip
    // slides (with its sliding grip, against its slip) and its spin leaves the sum.
    bool sliding[kMaxWheels] = {};
    float a = 0;
    for (int pass = 0; pass <= count; ++pass) {
      float force = 0, moving = Mathf::Max(car.mass, 0.01f);
      for (int i = 0; i < count; ++i) {
        const float own = (wheels[i].motorTorque - dir * Mathf::Max(wheels[i].brakeTorque, 0.0f)) / r;
        if (sliding[i]) {
          force += (own >= 0 ? 1.0f : -1.0f) * wheels[i].slideGrip * load;
        } else {
          force += own;
          moving += wheelInertia;
        }
      }
      a = force / moving;
      // The wheel furthest beyond its grip slides; then the others are looked at again with the
      // new acceleration (a wheel that looked overdriven against the first guess may grip now).
      int worst = -1;
      float worstExcess = 1;
      for (int i = 0; i < count; ++i) {
        if (sliding[i]) continue;
        const float own = (wheels[i].motorTorque - dir * Mathf::Max(wheels[i].brakeTorque, 0.0f)) / r;
        const float limit = Mathf::Max(wheels[i].grip * load, 1e-3f);
        const float excess = Mathf::Abs(own - wheelInertia * a) / limit;
        if (excess > worstExcess) {
          worstExcess = excess;
          worst = i;
        }
      }
      if (worst < 0) break;
      sliding[worst] = true;
    }
    speed_ = before + a * dt;
    // Braked through a standstill within the step: it stops there (the next step starts from rest).
    if (before * dir > 0 && speed_ * dir < 0) speed_ = 0;
  }

  // Heading by the bicycle model over the step's mean speed, then the move along it.
  const float mean = 0.5f * (before + speed_);
  float steer = 0;
  int fronts = 0;
  for (int i = 0; i < count; ++i)
    if (wheels[i].front) {
      steer += wheels[i].steerAngle;
      ++fronts;
    }
  if (fronts > 0) steer /= static_cast<float>(fronts);
  const float wheelbase = Mathf::Max(car.wheelbase, 0.1f);
  const float turn = mean * std::tan(Mathf::Clamp(steer, -80.0f, 80.0f) * Mathf::Deg2Rad) / wheelbase * dt * Mathf::Rad2Deg;
  yaw_ += 0.5f * turn;
  const Vector3 along = heading() * (mean * dt);
  yaw_ = Mathf::Repeat(yaw_ + 0.5f * turn + 180.0f, 360.0f) - 180.0f;
  position_ = {position_.x + along.x, groundY_ + rideHeight_, position_.z + along.z};
}

}  // namespace game
