#pragma once
// The engine, gearbox, boost and drive rules that cars (VehicleControl) and bikes (BikeControl)
// share: the controls read by the vehicle's status, gear changes with their lock-out, the
// automatic box, the smoothed engine speed and its torque curve, the drive torque with the speed
// limits, the speed-dependent steering lock, the pedal/hand brake on a wheel, the boost with its
// sound and flames, and the engine sound.
//
// The state stays on each vehicle's component (the HUD, the vehicle entry and the dumps read it
// there under its own names), so a Drivetrain is a short-lived view: the settings the vehicle's
// record gives, and references to the vehicle's own fields. Build one where it is used; it holds
// nothing across frames.

#include <array>
#include <vector>

namespace engine {
class AudioSource;
class ParticleSystem;
class WheelCollider;
}  // namespace engine

namespace game {

class AIVehicle;

class Drivetrain {
 public:
  static constexpr float kMaxRPM = 5500;     // engine speed cap
  static constexpr float kBounceRPM = 5200;  // where the engine speed falls back to above the cap
  // Torque factor by engine speed, one entry per `efficiencyTableStep` rpm; the peak (1.0) lies
  // between 1750 and 2250 rpm with the 250 rpm step.
  static constexpr std::array<float, 22> kEfficiencyTable{0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f,
                                                          1.0f, 0.95f, 0.8f, 0.7f, 0.6f,  0.5f,  0.45f, 0.4f,
                                                          0.36f, 0.33f, 0.3f, 0.2f, 0.1f, 0.05f};
  static constexpr float kEfficiencyTableStep = 250;  // rpm width of one table entry

  /// What the drivetrain reads of the vehicle's setting record (a car's `carPower` or a bike's
  /// `bikePower` is `power`).
  struct Setting {
    const std::vector<float>& gears;  // ratios, index 0 = reverse
    bool automaticGear;
    float idleRPM;             // rpm
    float shiftDownRPM;        // rpm, automatic down-shift threshold
    float shiftUpRPM;          // rpm, automatic up-shift threshold
    float power;               // N·m without boost
    float shiftPower;          // N·m while boosting
    float brakePower;          // N·m per braked wheel
    float LimitForwardSpeed;   // speed units
    float LimitBackwardSpeed;  // speed units
    float maxSteerAngle;       // degrees; also the speed divisor of the lock
  };

  /// The vehicle's own fields, read and written in place.
  struct State {
    float& speed;          // shown speed of this step
    float& steer;          // −1..1
    float& accel;          // −1..1; negative brakes
    bool& brake;           // hand brake
    bool& shift;           // boost requested
    int& currentGear;      // index into gears
    bool& NeutralGear;
    float& motorRPM;
    float& wantedRPM;
    float& curTorque;
    float& powerShift;     // boost reserve 0..100
    bool& shifmotor;       // boost armed
    float& slip;           // drift slip
    float& w_rotate;       // wheel spin angle held while braking
    float& shiftLockTime;  // s since the level loaded before the next shift
  };

  Drivetrain(const Setting& setting, const State& state) : s_(setting), v_(state) {}

  /// The view over `vehicle`, a component whose fields carry the names above (cars and bikes
  /// alike; they let Drivetrain read their private ones), with its setting record `r` and its
  /// engine torque without boost `power`.
  template <class Vehicle, class Record>
  static Drivetrain Of(Vehicle& vehicle, const Record& r, float power) {
    Vehicle& v = vehicle;
    return Drivetrain({r.gears, r.automaticGear, r.idleRPM, r.shiftDownRPM, r.shiftUpRPM, power, r.shiftPower,
                       r.brakePower, r.LimitForwardSpeed, r.LimitBackwardSpeed, r.maxSteerAngle},
                      {v.speed, v.steer, v.accel, v.brake, v.shift, v.currentGear, v.NeutralGear, v.motorRPM, v.wantedRPM,
                       v.curTorque, v.powerShift, v.shifmotor, v.slip, v.w_rotate, v.shiftLockTime_});
  }

  /// The ratio of gear `index`, clamped to the gears there are (0 without gears).
  float Gear(int index) const;
  void ShiftUp();
  void ShiftDown();

  /// This step's controls by the vehicle's status: the player's controls (the simple-mode ones
  /// with `testInput`), the AI driver's outputs, all cleared (EmptyOn) or kept (EmptyOff). A
  /// vehicle that cannot drive (`canDrive` false) keeps the player's; a `crashed` one in simple
  /// mode clears them.
  void ReadControls(const AIVehicle& ai, bool testInput, bool canDrive, bool crashed);
  /// Copies the gearbox state to the AI driver's fields (the HUD reads them there) and, with a
  /// manual box, shifts on the keys "page up" and "page down". For the player's vehicle, per frame.
  void PublishToDriver(AIVehicle& ai);
  /// The automatic box: into first and out of reverse below speed 5, into reverse below
  /// `reverseShiftSpeed`, up and down by the engine speed thresholds.
  void AutomaticGearbox(float reverseShiftSpeed);
  /// The target engine speed follows the throttle.
  void SmoothWantedRPM();
  /// Adds the engine-speed sample of driven wheel `W` (in neutral `neutralFactor` × idle × throttle).
  void SampleEngine(const engine::WheelCollider& W, float neutralFactor, float& rpmSum, int& driven) const;
  /// The same with the wheel's spin given (rpm): a dormant car's wheels roll with its speed.
  void SampleEngine(float wheelRpm, float neutralFactor, float& rpmSum, int& driven) const;
  /// The engine speed from the driven wheels' mean sample; returns the torque curve index.
  int UpdateMotorRPM(float rpmSum, int driven, float tableStep, int tableSize);
  /// Braking or reversing against the motion this step (the pedal, the hand brake, or negative throttle).
  bool Braking() const { return v_.brake || v_.accel < 0; }
  /// The brake part of a wheel's pass while Braking(): the hand brake with the throttle acts on
  /// the rear wheels only and drifts the slip towards `driftSlip`; otherwise the slip settles
  /// towards 1. The braked wheel's mesh spin holds still.
  void BrakeWheel(engine::WheelCollider& W, float& rotation, bool rear, float driftSlip);
  /// The boost, once per wheel pass: drains the reserve while `allowed` with the usual
  /// conditions (shift, gear 2 or above, speed above 50, armed), sets the torque in use, the
  /// nitro sound (towards `nitroVolume`) and the flames. Returns whether it fired.
  bool Boost(bool allowed, engine::AudioSource* nitro, engine::ParticleSystem* p1, engine::ParticleSystem* p2,
             float nitroVolume, float dt);
  /// The motor (and speed-limit brake) torque of a driven wheel at torque factor `efficiency`.
  void DriveTorque(engine::WheelCollider& W, float efficiency) const;
  /// The same with the wheel's spin given (rpm) instead of read from the wheel collider.
  void DriveTorque(engine::WheelCollider& W, float efficiency, float wheelRpm) const;
  /// The steer angle of a wheel with lock `maxSteer`: the lock shrinks in proportion to speed above
  /// `maxSteerAngle` speed units.
  float SpeedSteerAngle(float maxSteer) const;
  /// The idle sound's pitch by engine speed and its volume by throttle.
  void EngineSound(engine::AudioSource& idle) const;

  /// Engine and boost sounds are muted while the vehicle is off (`off` remembers it) and come
  /// back the first time it is used.
  static void MuteWhenOff(bool vehicleOff, engine::AudioSource* idle, engine::AudioSource* nitro, bool& off);

 private:
  Setting s_;
  State v_;
};

}  // namespace game
