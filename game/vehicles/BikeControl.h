#pragma once
// The dynamics of a motorbike on two of the engine's wheel colliders: the car's engine, gearbox,
// torque curve, boost and input rules (see VehicleControl), with the bike's own behaviour: the
// physics body is held upright (rolled back every frame) while the drawn body (`MainBody`)
// leans into turns; a boost lifts the front wheel (wheelie); only the rear wheel drives and
// takes the hand brake; the handlebar turns with the front wheel; a bike with both wheels in
// the air is pulled down hard; skid marks are switched per wheel.
//
// `crash` frees the body (no upright keeping, the wheels become plain colliders). With
// `crashSpeed` above 0, a head-on hit at that speed or more sets it and throws the rider off;
// such a crash ends when the bike is next ridden (player or AI).
//
// Test driving: with `testInput` set and the status Player, the bike reads the simple-mode
// controls whatever the scene's control mode is ("Horizontal", "Vertical", "Jump", Shift).

#include <array>

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/BikeLights.h"
#include "game/vehicles/BikeParticles.h"
#include "game/vehicles/BikeSetting.h"
#include "game/vehicles/BikeSounds.h"
#include "game/vehicles/BikeWheelComponent.h"
#include "game/vehicles/BikeWheels.h"
#include "game/vehicles/Drivetrain.h"
#include "game/vehicles/WheelGroundEffect.h"

namespace game {

class AIVehicle;

class BikeControl : public engine::Component {
 public:
  static constexpr float kSpeedFactor = 2.7f;  // speed = rigid-body speed (m/s) × this
  static constexpr float kMaxRPM = Drivetrain::kMaxRPM;  // engine speed cap (bounces to 5200)

  BikeWheels bikeWheels;
  BikeLights bikeLights;
  BikeSounds bikeSounds;
  BikeParticles bikeParticles;
  BikeSetting bikeSetting;
  bool testInput = false;    // with the status Player: read the simple-mode controls (scripted runs)
  float crashSpeed = 0;      // speed units of a head-on hit that crashes and throws the rider off; 0 = never

  bool grounded = true;      // the last wheel processed touched the ground
  float MotorRotation = 0;   // degrees, current lean of MainBody
  bool crash = false;        // body free, wheels loose, no lean or wheelie
  bool brake = false;        // hand brake
  float curTorque = 100;     // N·m, engine torque in use
  float powerShift = 100;    // boost reserve 0..100
  bool shift = false;        // boost requested
  float speed = 0;           // rigid-body speed × 2.7
  int currentGear = 0;       // index into gears (0 = reverse)
  bool NeutralGear = true;   // gearbox in neutral
  float motorRPM = 0;        // engine speed, rpm
  bool Backward = false;     // reversing
  bool shifting = false;     // boosting this step
  float Wheelie = 0;         // degrees, current wheelie

  /// The physics wheel for a wheel mesh: the bike's child named after the mesh plus
  /// "WheelCollider", else a wheel collider on a parent of the mesh that the axle does not move,
  /// else a new child of that name at the mesh's position with the bike's rotation. The axle may
  /// be the mesh itself (it moves, the mesh spins).
  BikeWheelComponent SetWheelComponent(engine::Transform* wheel, engine::Transform* axle, bool drive, float maxSteer, float pos_y);
  void ShiftUp();
  void ShiftDown();

  float steerInput() const { return steer; }
  float accelInput() const { return accel; }
  float handlebarAngle() const { return steer2; }
  float driftSlip() const { return slip; }
  /// Front (0) and rear (1), empty before creation.
  const std::array<BikeWheelComponent, 2>& wheelComponents() const { return wheels; }
  bool ready() const { return !broken_ && wheels[0].collider && wheels[1].collider; }

  static void Reflect(engine::TypeBuilder<BikeControl>& t);

 protected:
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  friend class Drivetrain;  // its view reads and writes the engine and gearbox state below
  /// The engine and gearbox rules over this bike's fields.
  Drivetrain drivetrain();
  void UpdateLights();
  void WheelPass(size_t i, float dt, float& rpmSum, int& driven, bool anyContact);
  void GroundEffects(size_t i, const engine::WheelHit& hit, float dt);
  void TorqueAndSteer(BikeWheelComponent& w, int efficiency);
  void SetSkidmarks(BikeWheelComponent& w, bool on);
  void EnterWater();
  void ThrowRiderOff();

  engine::Ref<AIVehicle> AIVScript;
  float steer = 0;                    // steering input −1..1
  float accel = 0;                    // throttle −1..1; negative brakes
  float slip = 0;                     // drift slip; the rear tyre's stiffness is divided by it
  float steer2 = 0;                   // degrees, smoothed handlebar angle
  bool shifmotor = false;             // boost armed
  float flipRotate = 0;               // 0 upright, 180 upside down
  bool bikeOff = true;                // engine sounds are muted
  std::array<float, 22> efficiencyTable = Drivetrain::kEfficiencyTable;  // torque factor by engine speed
  float efficiencyTableStep = Drivetrain::kEfficiencyTableStep;        // rpm width of one table entry
  float wantedRPM = 0;                // smoothed target engine speed
  float w_rotate = 0;                 // wheel spin angle held while braking
  std::array<WheelEffectSlot, 4> Particle;  // tyre smoke and sound, front and rear
  engine::Quaternion SteerRotation = engine::Quaternion::identity;  // handlebar's rest local rotation
  engine::Quaternion deltaRotation1 = engine::Quaternion::identity;
  engine::Quaternion deltaRotation2 = engine::Quaternion::identity;
  engine::Ref<engine::Rigidbody> myRigidbody;
  std::array<BikeWheelComponent, 2> wheels;  // front, rear
  float shiftLockTime_ = 0;           // s since the level loaded before the next shift
  bool broken_ = false;               // the bike lacks a part it needs; it does nothing
  bool crashedByHit_ = false;         // `crash` was set by a hit (cleared when next ridden)
  bool wasRidden_ = false;            // the status was Player or AI last frame
};

}  // namespace game
