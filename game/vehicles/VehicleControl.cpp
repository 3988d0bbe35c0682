#include "game/vehicles/VehicleControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DetailFocus.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelHit.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/Drivetrain.h"
#include "game/vehicles/VehicleHealthManager.h"
#include "game/vehicles/WheelGroundEffect.h"
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

using namespace engine;

namespace {

constexpr float kAirPush = 5000;       // N down per airborne wheel
constexpr float kRollingBrake = 1000;  // N·m while coasting or in neutral
constexpr float kLightIntensity = 8;   // brake and reverse lamps when lit
constexpr float kLightRate = 0.5f;     // intensity change per physics step
constexpr float kReverseSpeed = 5;     // below this the automatic box goes from first into reverse
constexpr float kHandBrakeSlip = 5;    // drift slip target of the hand brake with the throttle
constexpr float kRestSpeed = 0.5f;       // shown speed below which a car stands
constexpr float kRestSteerBand = 0.01f;  // degrees per step a standing car does not creep its wheels
constexpr int kMarkCheckSteps = 50;    // steps between looks for skid-mark makers added to a far car
constexpr int kAwakeHoldSteps = 100;   // steps (2 s) a touched, hit or woken car stays dynamic
constexpr float kDormantUpright = 0.9f;    // the car's up axis at least this close to the world's
constexpr float kDormantLiftSpeed = 0.5f;  // m/s of vertical speed at most, to go dormant
constexpr float kGroundRayAbove = 1.5f;    // m above the car's origin where the ground ray starts
constexpr float kGroundReach = 2.5f;       // m below the car's ride height the ray reaches
constexpr float kBodyOverhang = 1.5f;      // m from an axle to the end of the body and a little room
constexpr float kBlockRayHeight = 0.5f;    // m above the car's origin of the ray for walls ahead
constexpr float kBlockCheckSpeed = 0.05f;  // m/s below which a dormant car looks for no walls

// The tyre curves are given as forces (N) at slip speeds (m/s); the wheel collider reads grip
// coefficients (force per newton of wheel load) at slip ratios (slip speed per rolling speed).
constexpr float kForwardAsymptote = 5000;   // N
constexpr float kSidewaysAsymptote = 7500;  // N
constexpr float kForwardExtremumSlip = 2;    // m/s of slip speed
constexpr float kForwardAsymptoteSlip = 20;  // m/s of slip speed

/// Tyre stiffness divisor: the slips start at 0, and an infinite stiffness would feed NaN into
/// the wheel model.
float SafeDivisor(float d) { return Mathf::Max(d, 0.01f); }

}  // namespace

void VehicleControl::Reflect(TypeBuilder<VehicleControl>& t) {
  t.field("carWheels", &VehicleControl::carWheels)
      .field("carLights", &VehicleControl::carLights)
      .field("carSounds", &VehicleControl::carSounds)
      .field("carParticles", &VehicleControl::carParticles)
      .field("carSetting", &VehicleControl::carSetting)
      .field("testInput", &VehicleControl::testInput)
      .field("upkeepRadius", &VehicleControl::upkeepRadius)
      .field("farUpkeepPeriod", &VehicleControl::farUpkeepPeriod)
      .field("dormantRadius", &VehicleControl::dormantRadius)
      .field("wakeRadius", &VehicleControl::wakeRadius)
      .field("groundRayPeriod", &VehicleControl::groundRayPeriod)
      .field("dormantMark", &VehicleControl::dormantMark_)
      .field("brake", &VehicleControl::brake)
      .field("curTorque", &VehicleControl::curTorque)
      .field("powerShift", &VehicleControl::powerShift)
      .field("shift", &VehicleControl::shift)
      .field("speed", &VehicleControl::speed)
      .field("currentGear", &VehicleControl::currentGear)
      .field("NeutralGear", &VehicleControl::NeutralGear)
      .field("motorRPM", &VehicleControl::motorRPM)
      .field("Backward", &VehicleControl::Backward);
}

float VehicleControl::WheelLoad() const {
  // Per wheel, a quarter of the car's weight.
  return myRigidbody ? myRigidbody->mass * 0.25f * Physics::gravity().magnitude() : 0.0f;
}

float VehicleControl::RollingSpeed() const { return myRigidbody ? myRigidbody->velocity().magnitude() : 0.0f; }

float VehicleControl::Grip(float newtons) const {
  const float load = stepLoad_ >= 0 ? stepLoad_ : WheelLoad();
  return load > 0 ? newtons / load : newtons;
}

float VehicleControl::SlipRatio(float slipSpeed) const {
  const float rolling = stepLoad_ >= 0 ? stepRolling_ : RollingSpeed();
  return slipSpeed / Mathf::Max(rolling, 1.0f);
}

Drivetrain VehicleControl::drivetrain() { return Drivetrain::Of(*this, carSetting, carSetting.carPower); }

WheelComponent VehicleControl::SetWheelComponent(Transform* wheel, float maxSteer, bool drive, float pos_y) {
  const std::string name = wheel->entity().name + "WheelCollider";
  // A copy of a live car brings the wheels its original made: use them instead of adding more.
  Entity* e = nullptr;
  for (Transform* child : transform().children())
    if (child->entity().name == name && child->entity().GetComponent<WheelCollider>()) e = &child->entity();
  if (!e) {
    e = World::Current().CreateEntity(name);
    e->SetLayer(entity().layer());
    e->transform().SetParent(&transform(), true);
    e->transform().SetPositionAndRotation(wheel->position(), Quaternion::Euler(transform().eulerAngles()));
    e->AddComponent<WheelCollider>();
  }
  WheelComponent w;
  w.wheel = wheel;
  w.collider = e->GetComponent<WheelCollider>();
  w.maxSteer = maxSteer;
  w.drive = drive;
  w.pos_y = pos_y;
  w.startPos = e->transform().localPosition();
  return w;
}

void VehicleControl::Awake() {
  transform().DetachFromParent();
  AIVScript = GetComponent<AIVehicle>();
  myRigidbody = GetComponent<Rigidbody>();
  const ConnectWheel& cw = carWheels.wheels;
  if (!AIVScript || !myRigidbody || !cw.frontRight || !cw.frontLeft || !cw.backRight || !cw.backLeft) {
    // A car needs all of these; without them it stays where it is, doing nothing.
    broken_ = true;
    Log::Error("VehicleControl on '" + entity().name +
               "': the car needs a Rigidbody, an AIVehicle and four wheel meshes; it will not drive");
    return;
  }
  if (carSounds.horn) AIVScript->horn = carSounds.horn;

  if (AIVScript->vehicleStatus == VehicleStatus::EmptyOff) {
    carOff = true;
    for (auto& l : carLights.brakeLights)
      if (l) l->SetEnabled(false);
    for (auto& l : carLights.reverseLights)
      if (l) l->SetEnabled(false);
  } else {
    carOff = false;
  }
  if (carSetting.automaticGear) NeutralGear = false;

  wheels.clear();
  wheels.push_back(SetWheelComponent(cw.frontRight.get(), carSetting.maxSteerAngle, cw.frontWheelDrive, cw.frontRight->position().y));
  wheels.push_back(SetWheelComponent(cw.frontLeft.get(), carSetting.maxSteerAngle, cw.frontWheelDrive, cw.frontLeft->position().y));
  wheels.push_back(SetWheelComponent(cw.backRight.get(), 0, cw.backWheelDrive, cw.backRight->position().y));
  wheels.push_back(SetWheelComponent(cw.backLeft.get(), 0, cw.backWheelDrive, cw.backLeft->position().y));

  if (carSetting.carSteer) steerCurAngle = carSetting.carSteer->localEulerAngles();
  wheelbase_ = Mathf::Max(0.5f * (wheels[0].startPos.z + wheels[1].startPos.z - wheels[2].startPos.z - wheels[3].startPos.z), 0.1f);
  health_ = GetComponent<VehicleHealthManager>();
  awakeHold_ = kAwakeHoldSteps;  // a new car settles on its springs before it may go dormant
  if (dormantMark_) {
    // A copy of a dormant car: its body and wheels come as the dormancy left them; it starts awake.
    dormantMark_ = false;
    myRigidbody->isKinematic = false;
    SetWheelCollidersEnabled(true);
  }

  for (WheelComponent& w : wheels) {
    WheelCollider* col = w.collider.get();
    col->suspensionDistance = carWheels.setting.Distance;
    col->suspensionSpring.spring = carSetting.springs;
    col->suspensionSpring.damper = carSetting.dampers;
    col->radius = carWheels.setting.Radius;
    col->mass = carWheels.setting.Weight;
    col->forwardFriction.asymptoteValue = Grip(kForwardAsymptote);
    col->forwardFriction.extremumSlip = kForwardExtremumSlip;
    col->forwardFriction.asymptoteSlip = kForwardAsymptoteSlip;
    col->forwardFriction.stiffness = carSetting.stiffness;
    col->sidewaysFriction.asymptoteValue = Grip(kSidewaysAsymptote);
    col->sidewaysFriction.asymptoteSlip = 2;
    col->sidewaysFriction.stiffness = carSetting.stiffness;
  }
}

void VehicleControl::Update() {
  if (broken_) return;
  const VehicleStatus status = AIVScript ? AIVScript->vehicleStatus : VehicleStatus::EmptyOff;
  Drivetrain::MuteWhenOff(status == VehicleStatus::EmptyOff, carSounds.IdleEngine.get(), carSounds.nitro.get(), carOff);

  if (!AIVScript) return;
  if (status == VehicleStatus::AI) {
    AIVScript->AIActive = true;
    return;
  }
  AIVScript->AIActive = false;
  if (status == VehicleStatus::Player) drivetrain().PublishToDriver(*AIVScript);
}

void VehicleControl::ShiftUp() { drivetrain().ShiftUp(); }

void VehicleControl::ShiftDown() { drivetrain().ShiftDown(); }

void VehicleControl::ReadInput() {
  const ConnectWheel& cw = carWheels.wheels;
  const bool anyDrive = cw.frontWheelDrive || cw.backWheelDrive;
  drivetrain().ReadControls(*AIVScript, testInput, anyDrive, false);
  if (!anyDrive) accel = 0;
}

void VehicleControl::UpdateLights(int steps) {
  if (AIVScript->vehicleStatus == VehicleStatus::EmptyOff) return;
  const bool braking = brake || accel < 0 || speed < 1;
  const bool reversing = speed > 2 && currentGear == 0;
  const float rate = kLightRate * static_cast<float>(steps);
  auto drive = [rate](std::vector<Ref<Light>>& lights, bool on) {
    for (auto& ref : lights) {
      Light* l = ref.get();
      if (!l) continue;
      l->intensity = Mathf::MoveTowards(l->intensity, on ? kLightIntensity : 0.0f, rate);
      const bool lit = l->intensity != 0;
      if (l->enabled() != lit) l->SetEnabled(lit);
    }
  };
  drive(carLights.brakeLights, braking);
  drive(carLights.reverseLights, reversing);
}

void VehicleControl::FixedUpdate() {
  if (broken_ || !AIVScript || !myRigidbody) return;
  const float dt = Time::fixedDeltaTime();
  Rigidbody& rb = *myRigidbody;

  if (spinRestore_) {
    // The step after waking: the drivetrain's own torques again (they feed the next torque).
    spinRestore_ = false;
    for (size_t i = 0; i < wheels.size() && i < spinBaseTorque_.size(); ++i)
      if (WheelCollider* W = wheels[i].collider.get()) W->motorTorque = spinBaseTorque_[i];
  }
  if (awakeHold_ > 0) --awakeHold_;
  if (dormant_) {
    if (!StaysDormant()) Wake();
  } else if (MayGoDormant()) {
    GoDormant();
  }
  const bool wakeStep = spinMatchPending_;  // the wheels join the simulation in this step's physics

  speed = (dormant_ ? Mathf::Abs(dormantDrive_.speed()) : rb.velocity().magnitude()) * kSpeedFactor;
  AIVScript->vehicleSpeed = speed;

  if (speed < lastSpeed - 10 && slip < 10) slip = lastSpeed / 15;
  lastSpeed = speed;
  if (slip2 != 0) slip2 = Mathf::MoveTowards(slip2, 0, 0.1f);

  rb.SetCenterOfMass(carSetting.shiftCentre);

  ReadInput();

  // The car's looks: every step near a focus, every farUpkeepPeriod-th step far from all of them.
  const bool farNow = !DetailFocus::Near(transform().position(), upkeepRadius);
  if (farNow != far_) SetFarDetail(farNow);
  if (far_ && markCheckWait_ > 0 && --markCheckWait_ == 0) SetFarDetail(true);  // makers added since
  ++upkeepWait_;
  Upkeep upkeep;
  const bool upkeepNow = !far_ || upkeepWait_ >= farUpkeepPeriod;
  if (upkeepNow) {
    upkeep.steps = upkeepWait_;
    upkeep.up = transform().up();
    const float xScale = transform().lossyScale().x;
    upkeep.xScale = xScale != 0 ? xScale : 1.0f;
    upkeepWait_ = 0;
    if (Transform* s = carSetting.carSteer.get())
      s->SetLocalEulerAngles({steerCurAngle.x, steerCurAngle.y, steerCurAngle.z + steer * -120.0f});
  }

  drivetrain().AutomaticGearbox(kReverseSpeed);

  if (speed < 1) Backward = true;
  if (currentGear == 0 && Backward) {
    if (speed < -10 * drivetrain().Gear(0)) accel = -accel;
    else Backward = false;
  }

  if (upkeepNow) UpdateLights(upkeep.steps);

  drivetrain().SmoothWantedRPM();

  // The wheels' grip and slip scales, once for the four of them (the body does not change
  // between them).
  stepLoad_ = WheelLoad();
  stepRolling_ = dormant_ ? Mathf::Abs(dormantDrive_.speed()) : RollingSpeed();
  float rpmSum = 0;
  int driven = 0;
  if (dormant_) {
    for (size_t i = 0; i < wheels.size(); ++i) DormantWheelPass(i, dt, rpmSum, driven, upkeepNow ? &upkeep : nullptr);
  } else {
    // On the waking step the wheels have no ground contact yet: their meshes wait a step.
    const Upkeep* looks = upkeepNow && !wakeStep ? &upkeep : nullptr;
    for (size_t i = 0; i < wheels.size(); ++i) WheelPass(i, dt, rpmSum, driven, looks, !far_);
  }
  stepLoad_ = -1;

  const int e = drivetrain().UpdateMotorRPM(rpmSum, driven, efficiencyTableStep, static_cast<int>(efficiencyTable.size()));
  if (dormant_) {
    const float rolling = dormantDrive_.WheelRpm(carWheels.setting.Radius);
    for (WheelComponent& w : wheels) TorqueAndSteer(w, e, &rolling);
  } else {
    for (WheelComponent& w : wheels) TorqueAndSteer(w, e);
  }

  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff)
    if (AudioSource* idle = carSounds.IdleEngine.get()) drivetrain().EngineSound(*idle);

  if (dormant_) DormantMove(dt);
  else if (spinMatchPending_) MatchWheelSpin(dt);
}

void VehicleControl::SetFarDetail(bool far) {
  far_ = far;
  // Mark makers are looked for until every wheel has one (the scene's Skidmarks adds them on its
  // first frame); while one is missing a far car looks again every kMarkCheckSteps steps.
  markCheckWait_ = 0;
  for (size_t i = 0; i < wheels.size() && i < markMakers_.size(); ++i) {
    WheelSkidmarks* marks = markMakers_[i].get();
    if (!marks)
      if (WheelCollider* W = wheels[i].collider.get()) markMakers_[i] = marks = W->entity().GetComponent<WheelSkidmarks>();
    if (!marks) markCheckWait_ = kMarkCheckSteps;
    else if (marks->enabled() == far) marks->SetEnabled(!far);  // disabling ends the strip: a fresh one starts when near again
    if (!far) continue;
    Particle[i].Silence();  // the smoke and the tyre sound stop where nobody sees or hears them
  }
}

void VehicleControl::WheelPass(size_t i, float dt, float& rpmSum, int& driven, const Upkeep* upkeep, bool effects) {
  WheelComponent& w = wheels[i];
  WheelCollider* W = w.collider.get();
  Transform* M = w.wheel.get();
  if (!W || !M) return;
  const bool rear = i >= 2;

  Drivetrain train = drivetrain();

  // 1. Engine-speed sample.
  if (w.drive) train.SampleEngine(*W, 1, rpmSum, driven);

  DriveWheel(w, *W, rear, train, dt);

  // 5. Mesh motion: the angles follow every step, the mesh is moved on upkeep steps.
  w.rotation = Mathf::Repeat(w.rotation + dt * W->rpm() * 360.0f / 60.0f, 360.0f);
  w.rotation2 = Mathf::Lerp(w.rotation2, W->steerAngle, 0.1f);
  if (upkeep) M->SetLocalRotation(Quaternion::Euler(w.rotation, w.rotation2, 0));

  // 6./7. Ground contact or air.
  WheelHit hit;
  const bool grounded = W->GetGroundHit(hit);
  if (grounded) {
    if (effects) GroundEffects(i, w, hit, dt);
  } else {
    if (effects) Particle[i].StopSmoke();
    myRigidbody->AddForce(Vector3::down * kAirPush);
  }
  // 8. The mesh's height on its spring.
  if (!upkeep) return;
  Vector3 local = M->localPosition();
  if (grounded) {
    const float d = Vector3::Dot(M->position() - hit.point, upkeep->up) / upkeep->xScale;
    local.y = Mathf::Clamp(local.y - (d - W->radius), -10.0f, w.pos_y);
  } else {
    local.y = w.startPos.y - carWheels.setting.Distance;
  }
  M->SetLocalPosition(local);
}

void VehicleControl::DriveWheel(WheelComponent& w, WheelCollider& wheel, bool rear, Drivetrain& train, float dt) {
  WheelCollider* W = &wheel;
  // 2. Brakes and slip.
  if (train.Braking()) {
    train.BrakeWheel(*W, w.rotation, rear, kHandBrakeSlip);
    // Under the hand brake the front wheels roll at least against the rolling brake. The wheels
    // are heavy (1000 kg, a spin inertia worth 500 kg of car each): let free, the front axle's
    // spin keeps driving the car on, and with the drift's soft tyres it hardly slows at all.
    if (!rear && brake && accel >= 0) W->brakeTorque = Mathf::Max(W->brakeTorque, kRollingBrake);
  } else {
    W->brakeTorque = (accel == 0 || NeutralGear) ? kRollingBrake : 0.0f;
    if (speed <= 0) slip = Mathf::Lerp(slip, 0.01f, 0.02f);
    else if (speed <= 100) slip = Mathf::Lerp(slip, 1.5f, 0.02f);
    else slip = Mathf::Lerp(slip, Mathf::Abs(steer) + 1, 0.02f);
    w_rotate = w.rotation;
  }

  // 3. Tyre grip.
  const float stiffness = carSetting.stiffness / SafeDivisor(slip + slip2);
  W->forwardFriction.asymptoteValue = Grip(kForwardAsymptote);
  W->sidewaysFriction.asymptoteValue = Grip(kSidewaysAsymptote);
  // While braking the slip speeds become ratios, as for the sideways curve, so a wheel locked at
  // speed slides on the asymptote (read as ratios, a locked wheel's slip of at most 1 never left
  // the extremum). Driving keeps them as they are: the launch's wheelspin grips as tuned.
  const bool braking = train.Braking();
  W->forwardFriction.extremumSlip = braking ? SlipRatio(kForwardExtremumSlip) : kForwardExtremumSlip;
  W->forwardFriction.asymptoteSlip = braking ? SlipRatio(kForwardAsymptoteSlip) : kForwardAsymptoteSlip;
  W->forwardFriction.stiffness = stiffness;
  W->sidewaysFriction.stiffness = stiffness;
  W->sidewaysFriction.extremumSlip = SlipRatio(Mathf::Abs(steer) + 0.3f);
  W->sidewaysFriction.extremumValue = Mathf::Clamp(W->sidewaysFriction.extremumValue * speed / 50, 1.0f, 3.0f);

  // 4. Boost (once per wheel, so its rates act once per wheel); not while steering hard.
  train.Boost(Mathf::Abs(steer) < 0.2f, carSounds.nitro.get(), carParticles.shiftParticle1.get(),
              carParticles.shiftParticle2.get(), 1, dt);
}

void VehicleControl::GroundEffects(size_t i, WheelComponent& w, const WheelHit& hit, float dt) {
  if (!w.wheel) return;
  // Hand-brake and sideways skids show on the rear wheels; braking with the pedal on all four.
  const WheelGroundState state{brake, speed, accel, i >= 2, 0.3f};
  UpdateWheelGroundEffect(Particle[i], carParticles.brakeParticlePerfab, transform(), *w.wheel.get(), hit,
                          carSetting.hitGround, state, dt);
}

void VehicleControl::TorqueAndSteer(WheelComponent& w, int efficiency, const float* rollingRpm) {
  WheelCollider* W = w.collider.get();
  if (!W) return;
  const Drivetrain train = drivetrain();
  if (w.drive) {
    const float factor = efficiencyTable[static_cast<size_t>(efficiency)];
    if (rollingRpm) train.DriveTorque(*W, factor, *rollingRpm);
    else train.DriveTorque(*W, factor);
  }
  const float current = W->steerAngle;
  const float angle = brake || slip2 > 2 ? Mathf::Lerp(current, steer * w.maxSteer, 0.02f)
                                         : train.SpeedSteerAngle(w.maxSteer);
  // A standing car keeps its wheels' angle against tiny changes: the smoothed steering creeps on
  // towards its goal in ever smaller steps for seconds, and every new angle would wake the resting
  // body. Rolling, the angle follows the input again at once.
  if (speed < kRestSpeed && Mathf::Abs(angle - current) < kRestSteerBand) return;
  W->steerAngle = angle;
}

void VehicleControl::EnterWater() {
  // Only the player's own car restarts the level; traffic, parked and cop cars pushed into the
  // water just sink. Requests within a frame are one load (the last request of a frame wins).
  if (!AIVScript || AIVScript->vehicleStatus != VehicleStatus::Player) return;
  World& world = World::Current();
  const int index = world.activeScene().buildIndex();
  if (index >= 0) world.scenes().LoadScene(index);
}

void VehicleControl::OnCollisionEnter(const Collision& collision) {
  if (broken_) return;
  // Only dynamic bodies make contacts with a dormant (kinematic) car: one touched it.
  Wake();
  awakeHold_ = kAwakeHoldSteps;
  if (AudioSource* crash = carSounds.crash.get(); crash && !crash->isPlaying() && crash->isActiveAndEnabled()) {
    crash->volume = Mathf::Clamp(myRigidbody->velocity().magnitude() / 10, 0.1f, 1.0f);
    crash->Play();
  }
  if (collision.collider && collision.collider->CompareTag("Water")) EnterWater();
  Transform* other = collision.transform ? collision.transform->root() : nullptr;
  VehicleControl* car = other ? other->entity().GetComponent<VehicleControl>() : nullptr;
  if (car && car != this) {
    car->slip2 = Mathf::Clamp(collision.relativeVelocity.magnitude(), 0.0f, 10.0f);
    const Vector3 w = myRigidbody->angularVelocity();
    myRigidbody->SetAngularVelocity({-0.5f * w.x, 0.5f * w.y, -0.5f * w.z});
    const Vector3 v = myRigidbody->velocity();
    myRigidbody->SetVelocity({v.x, 0.5f * v.y, v.z});
  }
}

void VehicleControl::OnCollisionStay(const Collision& collision) {
  if (broken_) return;
  Wake();
  awakeHold_ = kAwakeHoldSteps;
  Transform* other = collision.transform ? collision.transform->root() : nullptr;
  VehicleControl* car = other ? other->entity().GetComponent<VehicleControl>() : nullptr;
  if (car && car != this) car->slip2 = 2;
}

void VehicleControl::OnTriggerEnter(Collider& other) {
  // The city's water is a trigger volume: entering it counts like touching a water collider.
  if (!broken_ && other.CompareTag("Water")) EnterWater();
}

// ---- dormancy ----

bool VehicleControl::MayGoDormant() const {
  if (awakeHold_ > 0 || slip2 != 0 || wheels.size() != 4) return false;
  const AIVehicle& ai = *AIVScript;
  if (ai.vehicleStatus != VehicleStatus::AI || !ai.AIActive || ai.isCopCar() || ai.stuck()) return false;
  if (DetailFocus::Near(transform().position(), dormantRadius)) return false;
  if (const VehicleHealthManager* h = health_.get(); h && (!h->alive() || h->burning())) return false;
  // Only a car driving plainly on its wheels: upright, all four on the ground, not lifting.
  const Rigidbody& rb = *myRigidbody;
  if (transform().up().y < kDormantUpright || Mathf::Abs(rb.velocity().y) > kDormantLiftSpeed) return false;
  for (const WheelComponent& w : wheels) {
    const WheelCollider* W = w.collider.get();
    if (!W || !W->isActiveAndEnabled() || !W->isGrounded()) return false;
  }
  return true;
}

bool VehicleControl::StaysDormant() const {
  const AIVehicle& ai = *AIVScript;
  if (ai.vehicleStatus != VehicleStatus::AI || !ai.AIActive || ai.isCopCar()) return false;
  // Stuck on something that is not a driving car (a wall): a kinematic body would pass through it.
  if (ai.stuckOnObstacle()) return false;
  if (const VehicleHealthManager* h = health_.get(); h && (!h->alive() || h->burning())) return false;
  return !DetailFocus::Near(transform().position(), wakeRadius);
}

void VehicleControl::GoDormant() {
  Rigidbody& rb = *myRigidbody;
  uint32_t mask = 0;
  const int layer = wheels[0].collider->entity().layer();
  PhysicsWorld& world = PhysicsWorld::Get();
  for (int b = 0; b < 32; ++b)
    if (world.LayersCollide(layer, b)) mask |= 1u << b;
  groundMask_ = mask;
  const Vector3 p = rb.position();
  float ground = 0;
  if (!GroundBelow(p, carWheels.setting.Radius + carWheels.setting.Distance + 2 * kGroundReach, ground)) return;
  const Quaternion q = rb.rotation();
  const float forwardSpeed = Vector3::Dot(rb.velocity(), q * Vector3::forward);
  if (BlockedAhead(p, q * Vector3::forward, forwardSpeed < 0 ? forwardSpeed : Mathf::Max(forwardSpeed, kBlockCheckSpeed))) {
    awakeHold_ = kAwakeHoldSteps;  // against a wall: it stays a body that the wall stops
    return;
  }
  dormantDrive_.Begin(p, q, forwardSpeed, ground);
  dormant_ = dormantMark_ = true;
  rb.isKinematic = true;
  SetWheelCollidersEnabled(false);
  dormantTarget_ = p;
  groundWait_ = groundRayPeriod - 1;
}

void VehicleControl::Wake(bool now) {
  if (!dormant_) return;
  dormant_ = dormantMark_ = false;
  awakeHold_ = kAwakeHoldSteps;
  wakeSpeed_ = dormantDrive_.speed();
  spinMatchPending_ = true;
  if (myRigidbody) myRigidbody->isKinematic = false;
  SetWheelCollidersEnabled(true);
  // The body takes its kind at the next step's settings pass; forces before it would be lost.
  if (now) Physics::SyncTransforms();
}

void VehicleControl::OnDisable() { Wake(); }

void VehicleControl::SetWheelCollidersEnabled(bool on) {
  for (WheelComponent& w : wheels)
    if (WheelCollider* W = w.collider.get()) W->SetEnabled(on);
}

bool VehicleControl::GroundBelow(const Vector3& p, float reach, float& y) const {
  RaycastHit hit;
  if (!Physics::Raycast(p + Vector3::up * kGroundRayAbove, Vector3::down, hit, kGroundRayAbove + reach,
                        LayerMask(groundMask_), QueryTriggerInteraction::Ignore, myRigidbody.get()))
    return false;
  if (!hit.rigidbody) y = hit.point.y;  // a body below (a walker, a car) is not the road: keep the height
  return true;
}

bool VehicleControl::BlockedAhead(const Vector3& p, const Vector3& heading, float forwardSpeed) const {
  if (Mathf::Abs(forwardSpeed) < kBlockCheckSpeed) return false;
  const Vector3 dir = forwardSpeed > 0 ? heading : -heading;
  const float reach = 0.5f * wheelbase_ + kBodyOverhang + Mathf::Abs(forwardSpeed) * Time::fixedDeltaTime() * static_cast<float>(Mathf::Max(groundRayPeriod, 1));
  RaycastHit hit;
  if (!Physics::Raycast(p + Vector3::up * kBlockRayHeight, dir, hit, reach, LayerMask(groundMask_),
                        QueryTriggerInteraction::Ignore, myRigidbody.get()))
    return false;
  return hit.rigidbody == nullptr;  // bodies make contacts (dynamic) or are sensed by the fan (cars)
}

void VehicleControl::DormantWheelPass(size_t i, float dt, float& rpmSum, int& driven, const Upkeep* upkeep) {
  WheelComponent& w = wheels[i];
  WheelCollider* W = w.collider.get();
  Transform* M = w.wheel.get();
  if (!W || !M) return;
  Drivetrain train = drivetrain();
  const float rpm = dormantDrive_.WheelRpm(W->radius);
  if (w.drive) train.SampleEngine(rpm, 1, rpmSum, driven);
  DriveWheel(w, *W, i >= 2, train, dt);
  w.rotation = Mathf::Repeat(w.rotation + dt * rpm * 360.0f / 60.0f, 360.0f);
  w.rotation2 = Mathf::Lerp(w.rotation2, W->steerAngle, 0.1f);
  if (upkeep) M->SetLocalRotation(Quaternion::Euler(w.rotation, w.rotation2, 0));
  // The mesh keeps the height on its spring it had when the car went dormant.
}

void VehicleControl::DormantMove(float dt) {
  Rigidbody& rb = *myRigidbody;
  const Vector3 at = rb.position();
  float ground = 0;
  const float reach = dormantDrive_.rideHeight() + kGroundReach;
  if ((at - dormantTarget_).sqrMagnitude() > 1e-4f) {
    // Put somewhere else from outside: the model follows from there.
    if (!GroundBelow(at, reach, ground)) {
      Wake();
      return;
    }
    dormantDrive_.Resync(at, rb.rotation(), ground);
    groundWait_ = groundRayPeriod - 1;
  } else if (groundWait_ > 0) {
    --groundWait_;
  } else if (Mathf::Abs(dormantDrive_.speed()) >= kBlockCheckSpeed) {
    // The rays are due; a car standing (at a light) casts none until it moves again.
    groundWait_ = groundRayPeriod - 1;
    ground = dormantDrive_.position().y - dormantDrive_.rideHeight();
    if (!GroundBelow(dormantDrive_.position(), reach, ground)) {
      Wake();  // the road ended: it falls as a body
      return;
    }
    dormantDrive_.SetGround(ground);
    // A kinematic body passes through static colliders: a wall the sensing fan misses (the fan
    // starts at the bumper) wakes the car before it gets there.
    if (BlockedAhead(dormantDrive_.position(), dormantDrive_.heading(), dormantDrive_.speed())) {
      Wake();
      return;
    }
  }
  DormantDrive::Wheel in[4];
  const int n = static_cast<int>(std::min(wheels.size(), size_t{4}));
  for (int i = 0; i < n; ++i) {
    const WheelCollider* W = wheels[static_cast<size_t>(i)].collider.get();
    if (!W) continue;
    in[i].motorTorque = W->motorTorque;
    in[i].brakeTorque = W->brakeTorque;
    in[i].grip = W->forwardFriction.GripAt(0);
    in[i].slideGrip = W->forwardFriction.GripAt(1);
    in[i].steerAngle = W->steerAngle;
    in[i].front = i < 2;
  }
  DormantDrive::Figures car;
  car.mass = rb.mass;
  car.wheelMass = carWheels.setting.Weight;
  car.radius = carWheels.setting.Radius;
  car.wheelbase = wheelbase_;
  car.gravity = Physics::gravity().magnitude();
  const float before = dormantDrive_.speed();
  dormantDrive_.Step(car, in, n, dt);
  // Standing still (held by its brakes): the body stays where it is, with no move to apply.
  if (before == 0 && dormantDrive_.speed() == 0) return;
  dormantTarget_ = dormantDrive_.position();
  rb.MovePosition(dormantTarget_);
  rb.MoveRotation(dormantDrive_.rotation());
}

void VehicleControl::MatchWheelSpin(float dt) {
  spinMatchPending_ = false;
  spinRestore_ = true;
  if (dt <= 0) return;
  for (size_t i = 0; i < wheels.size() && i < spinBaseTorque_.size(); ++i) {
    WheelCollider* W = wheels[i].collider.get();
    if (!W) continue;
    spinBaseTorque_[i] = W->motorTorque;
    const float radius = Mathf::Max(W->radius, 0.01f);
    const float inertia = Mathf::Max(0.5f * Mathf::Max(W->mass, 0.01f) * radius * radius, 1e-4f);
    const float spin = W->rpm() * 2.0f * Mathf::PI / 60.0f;
    // The wheel collider turns motor torque into spin before it meets the ground.
    W->motorTorque += (wakeSpeed_ / radius - spin) * inertia / dt;
  }
}

}  // namespace game
