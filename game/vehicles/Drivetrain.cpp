/*
 * Turns a vehicle's controls into gear changes, engine speed, wheel torques, steering angle and
 * sound, working straight on the vehicle's own fields through references. Samples from the driven
 * wheels are summed, and UpdateMotorRPM smooths them into the engine speed and picks a torque
 * curve index. SmoothWantedRPM sets the wheel speed up to which DriveTorque pushes, and BrakeWheel
 * cancels it. Boost chooses the torque that DriveTorque multiplies, so it has to run first.
 */
#include "game/vehicles/Drivetrain.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/GameControl.h"
#include "game/traffic/AIVehicle.h"

namespace game {

using namespace engine;

namespace {

constexpr float kLimitBrake = 2000;      // N·m on a driven wheel at the speed limit
constexpr float kFirstGearSpeed = 5;     // below this the automatic box leaves reverse for first

}  // namespace

// Without gears the ratio is 0, which also makes the drive torque 0. With five ratios, index 7
// reads the last one and −1 the reverse one.
float Drivetrain::Gear(int index) const {
  const auto& g = s_.gears;
  if (g.empty()) return 0;
  return g[static_cast<size_t>(Mathf::Clamp(index, 0, static_cast<int>(g.size()) - 1))];
}

void Drivetrain::ShiftUp() {
  const float t = static_cast<float>(Time::timeSinceLevelLoad());
  if (t < v_.shiftLockTime || v_.currentGear >= static_cast<int>(s_.gears.size()) - 1) return;
  // Manual neutral is stored as gear 0 with NeutralGear set, so going from reverse to first takes
  // two shifts: one sets the flag, the next selects gear 1 and clears it.
  if (s_.automaticGear || v_.currentGear != 0) {
    v_.currentGear++;
  } else if (v_.NeutralGear) {
    v_.currentGear = 1;
    v_.NeutralGear = false;
  } else {
    v_.NeutralGear = true;
  }
  // The lock holds back shifts both ways: 1 s after an up-shift, 0.1 s after a down-shift.
  v_.shiftLockTime = t + 1.0f;
}

void Drivetrain::ShiftDown() {
  const float t = static_cast<float>(Time::timeSinceLevelLoad());
  if (t < v_.shiftLockTime || (v_.currentGear <= 0 && !v_.NeutralGear)) return;
  if (s_.automaticGear) {
    v_.currentGear--;
  } else if (v_.currentGear == 0) {
    v_.NeutralGear = false;
  } else if (v_.currentGear == 1) {
    if (!v_.NeutralGear) {
      v_.currentGear = 0;
      v_.NeutralGear = true;
    }
  } else {
    v_.currentGear--;
  }
  v_.shiftLockTime = t + 0.1f;
}

void Drivetrain::ReadControls(const AIVehicle& ai, bool testInput, bool canDrive, bool crashed) {
  switch (ai.vehicleStatus) {
    case VehicleStatus::Player: {
      if (!canDrive) break;
      const ControlMode mode = testInput ? ControlMode::simple : GameControl::CurrentMode();
      if (mode == ControlMode::simple && crashed) {
        v_.steer = 0;
        v_.accel = 0;
        v_.brake = v_.shift = false;
        break;
      }
      if (mode == ControlMode::simple || mode == ControlMode::touch) {
        // Steering moves by at most 0.1 per call, so centre to full lock takes ten calls, while
        // the throttle follows its axis at once.
        v_.steer = Mathf::MoveTowards(v_.steer, VirtualInput::GetAxis("Horizontal"), 0.1f);
        v_.accel = VirtualInput::GetAxis("Vertical");
      }
      if (mode == ControlMode::touch) {
        v_.brake = GameControl::brake;
        v_.shift = GameControl::shift;
      } else if (mode == ControlMode::simple) {
        v_.brake = Input::GetButton("Jump");
        v_.shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
      }
      break;
    }
    case VehicleStatus::AI:
      v_.accel = ai.AIAccel;
      v_.steer = ai.AISteer;
      v_.brake = ai.AIBrake;
      break;
    case VehicleStatus::EmptyOn:
      v_.steer = v_.accel = 0;
      v_.brake = v_.shift = false;
      break;
    case VehicleStatus::EmptyOff:
      break;
  }
}

void Drivetrain::PublishToDriver(AIVehicle& ai) {
  ai.automaticGear = s_.automaticGear;
  ai.neutralGear = v_.NeutralGear;
  ai.currentGear = v_.currentGear;
  ai.motorRPM = v_.motorRPM;
  ai.powerShift = v_.powerShift;
  if (!s_.automaticGear) {
    if (Input::GetKeyDown(KeyCode::PageUp)) ShiftUp();
    if (Input::GetKeyDown(KeyCode::PageDown)) ShiftDown();
  }
}

void Drivetrain::AutomaticGearbox(float reverseShiftSpeed) {
  if (!s_.automaticGear) return;
  const float speed = v_.speed;
  const float accel = v_.accel;
  if (v_.currentGear == 0 && accel > 0) {
    // At speed 5 or more this branch does nothing, yet still keeps the engine speed rule below
    // from shifting out of reverse.
    if (speed < kFirstGearSpeed) ShiftUp();
  } else if (v_.currentGear == 1 && accel < 0) {
    if (speed < reverseShiftSpeed) ShiftDown();
  } else if (v_.motorRPM > s_.shiftUpRPM && accel > 0 && speed > 10 && !v_.brake) {
    ShiftUp();
  } else if (v_.motorRPM < s_.shiftDownRPM && v_.currentGear >= 2) {
    // Gear 2 is the lowest that shifts down by engine speed, so coasting cannot drop the box into
    // reverse.
    ShiftDown();
  }
}

// Closes a tenth of the gap to throttle × 5500 per call: from 0 at full throttle 550, then 1045.
void Drivetrain::SmoothWantedRPM() { v_.wantedRPM = v_.accel * kMaxRPM * 0.1f + v_.wantedRPM * 0.9f; }

void Drivetrain::SampleEngine(const WheelCollider& W, float neutralFactor, float& rpmSum, int& driven) const {
  SampleEngine(W.rpm(), neutralFactor, rpmSum, driven);
}

void Drivetrain::SampleEngine(float wheelRpm, float neutralFactor, float& rpmSum, int& driven) const {
  // In neutral, or with the hand brake in reverse or first, the throttle replaces the wheel's
  // spin, so a held wheel does not drag the engine speed down.
  if (v_.NeutralGear) rpmSum += neutralFactor * s_.idleRPM * v_.accel;
  else if (v_.brake && v_.currentGear <= 1) rpmSum += v_.accel * s_.idleRPM;
  else rpmSum += wheelRpm;
  driven++;
}

int Drivetrain::UpdateMotorRPM(float rpmSum, int driven, float tableStep, int tableSize) {
  if (driven > 1) rpmSum /= static_cast<float>(driven);
  // Takes 5 % of the new value per call: 3000 rpm with a mean of 400 and ratio 10 gives 2850 + 200
  // = 3050, index 12 at 250 rpm steps.
  v_.motorRPM = 0.95f * v_.motorRPM + 0.05f * Mathf::Abs(rpmSum * Gear(v_.currentGear));
  if (v_.motorRPM > kMaxRPM) v_.motorRPM = kBounceRPM;
  // Exactly 5500 rpm would give index 22, one past a table of 22 entries, hence the clamp.
  return Mathf::Clamp(static_cast<int>(v_.motorRPM / tableStep), 0, tableSize - 1);
}

void Drivetrain::BrakeWheel(WheelCollider& W, float& rotation, bool rear, float driftSlip) {
  if (v_.brake && v_.accel >= 0 && !rear) return;  // the hand brake acts on the rear wheels only
  // The slip closes at most 1 % of its gap per call here; below, it recovers ten times faster near
  // standstill than on the move.
  if (v_.brake && v_.accel > 0) v_.slip = Mathf::Lerp(v_.slip, driftSlip, v_.accel * 0.01f);
  else v_.slip = Mathf::Lerp(v_.slip, 1, v_.speed <= 1 ? 0.02f : 0.002f);
  v_.wantedRPM = 0;
  W.brakeTorque = s_.brakePower;
  rotation = v_.w_rotate;
}

bool Drivetrain::Boost(bool allowed, AudioSource* nitro, ParticleSystem* p1, ParticleSystem* p2, float nitroVolume,
                       float dt) {
  if (allowed && v_.shift && v_.currentGear >= 2 && v_.speed > 50 && v_.shifmotor) {
    // An emptied reserve disarms the boost until it has refilled past 20, which stops it
    // flickering near zero; releasing the button earlier leaves it armed.
    if (v_.powerShift == 0) v_.shifmotor = false;
    v_.powerShift = Mathf::MoveTowards(v_.powerShift, 0, 10 * dt);
    if (nitro) {
      nitro->volume = Mathf::Lerp(nitro->volume, nitroVolume, 10 * dt);
      if (!nitro->isPlaying() && nitro->isActiveAndEnabled()) nitro->Play();
    }
    v_.curTorque = v_.powerShift > 0 ? s_.shiftPower : s_.power;
    const float target = v_.powerShift > 0 ? 50.0f : 0.0f;
    if (p1) p1->emission.rateOverTime = Mathf::Lerp(p1->emission.rateOverTime, target, 10 * dt);
    if (p2) p2->emission.rateOverTime = Mathf::Lerp(p2->emission.rateOverTime, target, 10 * dt);
    return true;
  }
  if (v_.powerShift > 20) v_.shifmotor = true;
  if (nitro) {
    nitro->volume = Mathf::MoveTowards(nitro->volume, 0, 2 * dt);
    if (nitro->volume == 0 && nitro->isPlaying()) nitro->Stop();
  }
  v_.powerShift = Mathf::MoveTowards(v_.powerShift, 100, 5 * dt);
  v_.curTorque = s_.power;
  if (p1) p1->emission.rateOverTime = Mathf::Lerp(p1->emission.rateOverTime, 0, 10 * dt);
  if (p2) p2->emission.rateOverTime = Mathf::Lerp(p2->emission.rateOverTime, 0, 10 * dt);
  return false;
}

void Drivetrain::DriveTorque(WheelCollider& W, float efficiency) const { DriveTorque(W, efficiency, W.rpm()); }

void Drivetrain::DriveTorque(WheelCollider& W, float efficiency, float wheelRpm) const {
  const float speed = v_.speed;
  if (Mathf::Abs(wheelRpm) > Mathf::Abs(v_.wantedRPM) || v_.brake || v_.accel == 0 || v_.NeutralGear) {
    W.motorTorque = 0;
  } else if ((speed < s_.LimitForwardSpeed && v_.currentGear > 0) ||
             (speed < s_.LimitBackwardSpeed && v_.currentGear == 0)) {
    // Nine tenths of the last torque carry over, so a steady input builds towards ten times its
    // single-step value: 300, 570, 813 and on towards 3000.
    W.motorTorque = v_.curTorque * Gear(v_.currentGear) * efficiency + 0.9f * W.motorTorque;
  } else {
    W.motorTorque = 0;
    W.brakeTorque = kLimitBrake;
  }
}

float Drivetrain::SpeedSteerAngle(float maxSteer) const {
  // A lock of 0 degrees (or less) would divide 0 by 0: the divisor is then 1.
  const float m = s_.maxSteerAngle;
  // With maxSteerAngle 25 and speed 50 the divisor is 2, so a lock of 30 becomes 15; up to speed
  // 25 it is 1, and it stops growing at 25.
  const float divisor = m > 0 ? Mathf::Clamp(v_.speed / m, 1.0f, Mathf::Max(m, 1.0f)) : 1.0f;
  return v_.steer * maxSteer / divisor;
}

void Drivetrain::EngineSound(AudioSource& idle) const {
  const float range = s_.shiftUpRPM - s_.idleRPM;
  // Pitch is 0.6 at idle and 1.1 at the up-shift speed; equal thresholds would divide by zero, so
  // they give 0.6.
  idle.pitch = range > 0 ? Mathf::Clamp(0.5f * (v_.motorRPM - s_.idleRPM) / range + 0.6f, 0.0f, 10.0f) : 0.6f;
  idle.volume = Mathf::MoveTowards(idle.volume, Mathf::Abs(v_.accel) + 0.5f, 0.01f);
}

void Drivetrain::MuteWhenOff(bool vehicleOff, AudioSource* idle, AudioSource* nitro, bool& off) {
  if (!vehicleOff) {
    // Unmutes only on the change from off to on, so a mute set elsewhere while the vehicle is in
    // use stays.
    if (off) {
      if (idle) idle->mute = false;
      if (nitro) nitro->mute = false;
      off = false;
    }
  } else {
    if (idle) idle->mute = true;
    if (nitro) nitro->mute = true;
    off = true;  // so the sounds come back the next time someone uses the vehicle
  }
}

}  // namespace game
