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
#include "game/vehicles/Drivetrain.h"
#include "game/vehicles/WheelComponent.h"
#include "game/vehicles/WheelGroundEffect.h"

namespace game {

class AIVehicle;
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

  static void Reflect(engine::TypeBuilder<VehicleControl>& t);

 protected:
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionStay(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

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
  void GroundEffects(size_t i, WheelComponent& w, const engine::WheelHit& hit, float dt);
  void TorqueAndSteer(WheelComponent& w, int efficiency);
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
};

}  // namespace game
