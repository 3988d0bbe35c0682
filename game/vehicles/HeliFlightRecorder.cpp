/*
 * Gathers flight figures at two rates. LateUpdate refreshes the running totals every frame, and
 * when a sample is due Sample adds one entry to each of the five vectors, so the same index means
 * the same moment in all of them. Working in LateUpdate means the frame's Update calls have
 * already run.
 */
#include "game/vehicles/HeliFlightRecorder.h"

#include "engine/core/Time.h"
#include "game/vehicles/HeliControls.h"
#include "game/vehicles/Movement.h"
#include "game/vehicles/Rotator.h"

using namespace engine;

namespace game {

void HeliFlightRecorder::Reflect(TypeBuilder<HeliFlightRecorder>& t) {
  t.field("interval", &HeliFlightRecorder::interval)
      .field("times", &HeliFlightRecorder::times)
      .field("positions", &HeliFlightRecorder::positions)
      .field("rotorSpeeds", &HeliFlightRecorder::rotorSpeeds)
      .field("flyingSamples", &HeliFlightRecorder::flyingSamples)
      .field("engineSamples", &HeliFlightRecorder::engineSamples)
      .field("maxAltitude", &HeliFlightRecorder::maxAltitude)
      .field("distance", &HeliFlightRecorder::distance)
      .field("liftOffTime", &HeliFlightRecorder::liftOffTime)
      .field("maxRotorSpeed", &HeliFlightRecorder::maxRotorSpeed)
      .field("minRotorSpeed", &HeliFlightRecorder::minRotorSpeed);
}

void HeliFlightRecorder::Start() {
  move_ = entity().GetComponent<Movement>();
  rotator_ = entity().GetComponent<Rotator>();
  controls_ = entity().GetComponent<HeliControls>();
  // Starting last_ here keeps the way from the world origin out of the distance.
  start_ = last_ = transform().position();
  nextSample_ = static_cast<float>(Time::time());
}

void HeliFlightRecorder::LateUpdate() {
  const Vector3 p = transform().position();
  distance += Vector3::Distance({p.x, 0, p.z}, {last_.x, 0, last_.z});
  last_ = p;
  maxAltitude = Mathf::Max(maxAltitude, p.y - start_.y);
  const float speed = rotator_ ? rotator_->GetCurrentRotationSpeed() : 0;
  maxRotorSpeed = Mathf::Max(maxRotorSpeed, speed);
  minRotorSpeed = Mathf::Min(minRotorSpeed, speed);
  // A negative time means not yet flown, so later lift-offs leave the first one in place.
  if (liftOffTime < 0 && move_ && move_->flying()) liftOffTime = static_cast<float>(Time::time());
  // The small margin accepts a frame that rounding puts just short of the due time.
  if (static_cast<float>(Time::time()) + 1e-4f >= nextSample_) {
    Sample();
    // Counting from the due time rather than the current one stops drift: a sample taken at 0.52
    // for 0.5 is followed by one due at 1.0.
    nextSample_ += interval;
  }
}

void HeliFlightRecorder::Sample() {
  times.push_back(static_cast<float>(Time::time()));
  positions.push_back(transform().position());
  rotorSpeeds.push_back(rotator_ ? rotator_->GetCurrentRotationSpeed() : 0);
  flyingSamples.push_back(move_ && move_->flying() ? 1 : 0);
  engineSamples.push_back(controls_ && controls_->engineEnabled ? 1 : 0);
}

}  // namespace game
