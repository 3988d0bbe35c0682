#pragma once
// The dynamics of every four-wheeled car (traffic, cop and parked cars alike), on the engine's
// wheel colliders: a simple engine with a torque curve by engine speed, an automatic or manual
// gearbox with neutral and reverse, a speed limit per direction, brakes and a hand brake whose
// drift slip softens the tyres, speed-dependent steering, a boost that drains and refills,
// brake and reverse lights, engine/boost/crash/tyre sounds, tyre particles by ground, and the
// wheel meshes and steering wheel following the physics.
//
// Where the controls come from is the `vehicleStatus` of the AIVehicle on the same entity: the
// AI driver's outputs, the player's controls (control mode simple: the axes "Horizontal" and
// "Vertical", the button "Jump" for the hand brake, either Shift key for the boost; touch: the
// same axes and the control hub's on-screen brake and shift), or nothing.
//
// Test driving: with `testInput` set and the status Player, the car reads the simple-mode
// controls whatever the scene's control mode is, so scripted runs drive it with "Horizontal",
// "Vertical", "Jump" and Shift.

#include <array>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/CarLights.h"
#include "game/vehicles/CarParticles.h"
#include "game/vehicles/CarSetting.h"
#include "game/vehicles/CarSounds.h"
#include "game/vehicles/CarWheels.h"
#include "game/vehicles/DormantDrive.h"
#include "game/vehicles/Drivetrain.h"
#include "game/vehicles/WheelComponent.h"
#include "game/vehicles/WheelGroundEffect.h"

namespace game {

class AIVehicle;
class VehicleHealthManager;
class WheelSkidmarks;

class VehicleControl : public engine::Component {
 public:
  static constexpr float kSpeedFactor = 2.7f;   // speed shown = rigid-body speed (m/s) × this
  static constexpr float kMaxRPM = Drivetrain::kMaxRPM;  // engine speed cap (bounces to 5200)

  CarWheels carWheels;
  CarLights carLights;
  CarSounds carSounds;
  CarParticles carParticles;
  CarSetting carSetting;
  bool testInput = false;    // with the status Player: read the simple-mode controls (scripted runs)
  // Farther than upkeepRadius from every detail focus (engine::DetailFocus) the car's looks are
  // kept up every farUpkeepPeriod-th physics step with the time elapsed since (wheel meshes,
  // steering wheel, lamps), and its tyre smoke, tyre sounds and skid marks stop; the dynamics,
  // the drivetrain and the engine sound stay every step.
  float upkeepRadius = 50;   // m, the tyre sounds' reach (their maxDistance)
  int farUpkeepPeriod = 4;   // physics steps per upkeep of a far car (1: every step)
  // Dormancy: a traffic car driven by its AI (not a cop car) farther than dormantRadius from
  // every detail focus leaves the dynamic simulation: its body turns kinematic, its wheel
  // colliders are switched off, and DormantDrive moves it with the same controls, torques and
  // brakes. It is a dynamic body again (with its velocity and wheel spin) within wakeRadius, when
  // touched, damaged, taken by another driver, left by its AI, or when this component is disabled.
  float dormantRadius = 70;  // m from every detail focus beyond which the car goes dormant
  float wakeRadius = 60;     // m from a detail focus within which a dormant car wakes
  int groundRayPeriod = 8;   // physics steps between a dormant car's rays for the ground height

  // State read by the HUD, the entry logic and the tests.
  bool brake = false;        // hand brake
  float curTorque = 100;     // N·m, engine torque in use (carPower or shiftPower)
  float powerShift = 100;    // boost reserve 0..100
  bool shift = false;        // boost requested
  float speed = 0;           // rigid-body speed × 2.7
  int currentGear = 0;       // index into gears (0 = reverse)
  bool NeutralGear = true;   // gearbox in neutral
  float motorRPM = 0;        // engine speed, rpm
  bool Backward = false;     // reversing

  /// Creates the physics wheel for a wheel mesh: a new child of the car named after the mesh
  /// plus "WheelCollider", at the mesh's position with the car's rotation.
  WheelComponent SetWheelComponent(engine::Transform* wheel, float maxSteer, bool drive, float pos_y);
  void ShiftUp();
  void ShiftDown();

  float steerInput() const { return steer; }
  float accelInput() const { return accel; }
  /// Drift slip and impact slip; tyre stiffness is divided by their sum.
  float driftSlip() const { return slip; }
  float impactSlip() const { return slip2; }
  void SetImpactSlip(float value) { slip2 = value; }
  /// The run-time wheels, front right, front left, rear right, rear left (empty before creation).
  const std::vector<WheelComponent>& wheelComponents() const { return wheels; }

  /// The car is dormant: its body was made kinematic by the dormancy and its wheel colliders are off.
  bool dormant() const { return dormant_; }
  /// Makes a dormant car a dynamic body again, with the velocity it moved at and its wheels
  /// spinning with the ground, and keeps it awake for a while. `now`: the body is dynamic at once
  /// (forces in the same frame act), else from the next physics step. Nothing when awake.
  void Wake(bool now = false);

  static void Reflect(engine::TypeBuilder<VehicleControl>& t);

 protected:
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDisable() override;

 private:
  friend class Drivetrain;  // its view reads and writes the engine and gearbox state below
  /// The engine and gearbox rules over this car's fields.
  Drivetrain drivetrain();
  void ReadInput();
  /// What a step of the car's looks needs: the steps since the last one, the car's up axis and
  /// scale.
  struct Upkeep {
    int steps = 1;              // physics steps since the last upkeep
    engine::Vector3 up;         // the car's up axis
    float xScale = 1;           // the car's lossy x scale (never 0)
  };
  void UpdateLights(int steps);
  /// Switches the car's far detail on or off: tyre smoke and sounds off, the wheels' skid-mark
  /// makers disabled while far.
  void SetFarDetail(bool far);
  void WheelPass(size_t i, float dt, float& rpmSum, int& driven, const Upkeep* upkeep, bool effects);
  /// A wheel's brakes, slip, tyre grip and boost for this step (the part a dormant car keeps).
  void DriveWheel(WheelComponent& w, engine::WheelCollider& W, bool rear, Drivetrain& train, float dt);
  /// A dormant car's wheel: the engine sample, DriveWheel, the mesh spin and steer from the
  /// rolling speed.
  void DormantWheelPass(size_t i, float dt, float& rpmSum, int& driven, const Upkeep* upkeep);
  /// Whether the car may go dormant now (see dormantRadius), and the switches both ways.
  bool MayGoDormant() const;
  bool StaysDormant() const;
  void GoDormant();
  void SetWheelCollidersEnabled(bool on);
  /// A dormant car's move for this step: DormantDrive with the wheels' torques, the ground
  /// height every groundRayPeriod steps, then MovePosition/MoveRotation.
  void DormantMove(float dt);
  /// The ground height under `p` (static ground only; a body below keeps `y`); false with no
  /// ground within reach.
  bool GroundBelow(const engine::Vector3& p, float reach, float& y) const;
  /// A static collider within the body's length (and the next ground-ray period's travel) along
  /// the way the car moves at `p` heading `heading`.
  bool BlockedAhead(const engine::Vector3& p, const engine::Vector3& heading, float forwardSpeed) const;
  /// On the first step after waking: motor torque that brings each wheel's spin to the rolling
  /// speed in that step (the wheels stood still in the simulation while the car was dormant).
  void MatchWheelSpin(float dt);
  void GroundEffects(size_t i, WheelComponent& w, const engine::WheelHit& hit, float dt);
  void TorqueAndSteer(WheelComponent& w, int efficiency, const float* rollingRpm = nullptr);
  /// A tyre force (N) as the wheel collider's grip coefficient (at the load of this step, once
  /// the step has begun).
  float Grip(float newtons) const;
  /// A tyre slip speed (m/s) as the wheel collider's slip ratio at the car's speed of this step.
  float SlipRatio(float slipSpeed) const;
  float WheelLoad() const;     // N, a quarter of the car's weight
  float RollingSpeed() const;  // m/s, the body's speed
  void EnterWater();

  engine::Ref<AIVehicle> AIVScript;   // status and AI outputs
  float steer = 0;                    // steering input −1..1
  float accel = 0;                    // throttle −1..1; negative brakes
  bool shifmotor = false;             // boost armed
  float lastSpeed = -10;              // speed at the previous physics step
  bool carOff = true;                 // engine sounds are muted
  std::array<float, 22> efficiencyTable = Drivetrain::kEfficiencyTable;  // torque factor by engine speed
  float efficiencyTableStep = Drivetrain::kEfficiencyTableStep;        // rpm width of one table entry
  float wantedRPM = 0;                // smoothed target engine speed
  float w_rotate = 0;                 // wheel spin angle held while braking
  float slip = 0;                     // drift slip
  float slip2 = 0;                    // impact slip from collisions
  std::array<WheelEffectSlot, 4> Particle;  // tyre smoke and sound per wheel
  engine::Vector3 steerCurAngle;      // rest local Euler angles of carSteer
  engine::Ref<engine::Rigidbody> myRigidbody;
  std::vector<WheelComponent> wheels;  // front right, front left, rear right, rear left
  float shiftLockTime_ = 0;           // s since the level loaded before the next shift
  bool broken_ = false;               // the car lacks a part it needs; it does nothing
  float stepLoad_ = -1;               // N, WheelLoad() of this step (−1 outside a step)
  float stepRolling_ = 0;             // m/s, RollingSpeed() of this step
  bool far_ = false;                  // beyond upkeepRadius from every focus at the last step
  int upkeepWait_ = 0;                // physics steps since the last upkeep while far
  int markCheckWait_ = 0;             // steps to the next look for late-added skid-mark makers while far
  std::array<engine::Ref<WheelSkidmarks>, 4> markMakers_;  // the wheels' mark makers, once found
  // Dormancy.
  bool dormantMark_ = false;          // reflected twin of dormant_: a copy of a dormant car knows to start awake
  bool dormant_ = false;              // the body is kinematic by the dormancy
  DormantDrive dormantDrive_;         // the kinematic model while dormant
  engine::Vector3 dormantTarget_;     // m, the last position moved to (a teleport shows as a difference)
  int groundWait_ = 0;                // steps to the next ground ray while dormant
  int awakeHold_ = 0;                 // steps a touched or woken car stays awake
  float wakeSpeed_ = 0;               // m/s, the model's speed when it woke
  bool spinMatchPending_ = false;     // the next dynamic step matches the wheels' spin
  bool spinRestore_ = false;          // the step after it puts the motor torques back
  std::array<float, 4> spinBaseTorque_{};  // N·m, the drivetrain's torques of the matching step
  float wheelbase_ = 2.5f;            // m, front to rear wheels
  uint32_t groundMask_ = 0;           // layers the wheels' rays see
  engine::Ref<VehicleHealthManager> health_;
};

}  // namespace game
