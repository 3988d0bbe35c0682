#include "game/vehicles/BikeControl.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/WheelHit.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/Drivetrain.h"
#include "game/vehicles/WheelGroundEffect.h"
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

using namespace engine;

namespace {

constexpr float kAirPull = 10000;      // N down per wheel pass while both wheels are in the air
constexpr float kCoastBrake = 3000;    // N·m with the throttle released
constexpr float kLightIntensity = 8;   // brake lamps when lit
constexpr float kReverseSpeed = 1;     // below this the automatic box goes from first into reverse
constexpr float kNitroVolume = 0.3f;   // boost sound volume while boosting
constexpr float kNeutralRevs = 2;      // engine sample in neutral: this many times idle × throttle
constexpr float kThrowUp = 4;          // m/s upwards given to a rider thrown off

/// Tyre stiffness divisor: the slip can reach 0 (a `slipBrake` of 0), and an infinite stiffness
/// would feed NaN into the wheel model.
float SafeDivisor(float d) { return Mathf::Max(d, 0.01f); }

/// An Euler angle (degrees) brought into 0..360.
float Angle360(float a) { return Mathf::Repeat(a, 360.0f); }

Collider* OwnCollider(Transform* t) {
  if (!t) return nullptr;
  std::vector<Collider*> all;
  t->entity().GetComponents<Collider>(all);
  for (Collider* c : all)
    if (!dynamic_cast<WheelCollider*>(c)) return c;
  return nullptr;
}

}  // namespace

void BikeControl::Reflect(TypeBuilder<BikeControl>& t) {
  t.field("bikeWheels", &BikeControl::bikeWheels)
      .field("bikeLights", &BikeControl::bikeLights)
      .field("bikeSounds", &BikeControl::bikeSounds)
      .field("bikeParticles", &BikeControl::bikeParticles)
      .field("bikeSetting", &BikeControl::bikeSetting)
      .field("testInput", &BikeControl::testInput)
      .field("crashSpeed", &BikeControl::crashSpeed)
      .field("grounded", &BikeControl::grounded)
      .field("MotorRotation", &BikeControl::MotorRotation)
      .field("crash", &BikeControl::crash)
      .field("brake", &BikeControl::brake)
      .field("curTorque", &BikeControl::curTorque)
      .field("powerShift", &BikeControl::powerShift)
      .field("shift", &BikeControl::shift)
      .field("speed", &BikeControl::speed)
      .field("currentGear", &BikeControl::currentGear)
      .field("NeutralGear", &BikeControl::NeutralGear)
      .field("motorRPM", &BikeControl::motorRPM)
      .field("Backward", &BikeControl::Backward)
      .field("shifting", &BikeControl::shifting)
      .field("Wheelie", &BikeControl::Wheelie);
}

Drivetrain BikeControl::drivetrain() { return Drivetrain::Of(*this, bikeSetting, bikeSetting.bikePower); }

BikeWheelComponent BikeControl::SetWheelComponent(Transform* wheel, Transform* axle, bool drive, float maxSteer, float pos_y) {
  const std::string name = wheel->entity().name + "WheelCollider";
  // A physics wheel the bike already has for this wheel is used as it is: one of the root's
  // children named after the mesh (a copy of a live bike brings those), or one on a fixed
  // parent of the mesh that the suspension does not move (the template's wheel entities).
  Entity* e = nullptr;
  for (Transform* child : transform().children())
    if (child->entity().name == name && child->entity().GetComponent<WheelCollider>()) e = &child->entity();
  if (!e)
    for (Transform* t = wheel->parent(); t && t != &transform(); t = t->parent())
      if (t != axle && !t->IsChildOf(*axle) && t->entity().GetComponent<WheelCollider>()) {
        e = &t->entity();
        break;
      }
  if (!e) {
    e = World::Current().CreateEntity(name);
    e->SetLayer(entity().layer());
    e->tag = entity().tag;
    e->transform().SetParent(&transform(), true);
    e->transform().SetPositionAndRotation(wheel->position(), transform().rotation());
    e->AddComponent<WheelCollider>();
  }
  BikeWheelComponent w;
  w.wheel = wheel;
  w.axle = axle;
  w.collider = e->GetComponent<WheelCollider>();
  w.maxSteer = maxSteer;
  w.drive = drive;
  w.pos_y = pos_y;
  w.startPos = axle->localPosition();
  return w;
}

void BikeControl::Awake() {
  AIVScript = GetComponent<AIVehicle>();
  myRigidbody = GetComponent<Rigidbody>();
  const BikeConnectWheel& cw = bikeWheels.wheels;
  if (!AIVScript || !myRigidbody || !cw.wheelFront || !cw.wheelBack || !cw.AxleFront || !cw.AxleBack) {
    broken_ = true;
    Log::Error("BikeControl on '" + entity().name +
               "': the bike needs a Rigidbody, an AIVehicle, two wheel meshes and their axles; it will not ride");
    return;
  }
  if (bikeSetting.automaticGear) NeutralGear = false;
  if (bikeSounds.horn) AIVScript->horn = bikeSounds.horn;
  if (AIVScript->vehicleStatus == VehicleStatus::EmptyOff) {
    bikeOff = true;
    for (auto& l : bikeLights.brakeLights)
      if (l) l->SetEnabled(false);
  } else {
    bikeOff = false;
  }
  if (Transform* s = bikeSetting.bikeSteer.get()) SteerRotation = s->localRotation();

  wheels[0] = SetWheelComponent(cw.wheelFront.get(), cw.AxleFront.get(), false, bikeSetting.maxSteerAngle, cw.AxleFront->localPosition().y);
  wheels[1] = SetWheelComponent(cw.wheelBack.get(), cw.AxleBack.get(), true, 0, cw.AxleBack->localPosition().y);

  for (BikeWheelComponent& w : wheels) {
    WheelCollider* col = w.collider.get();
    Transform& ct = col->transform();
    const Vector3 p = ct.localPosition();
    ct.SetLocalPosition({0, p.y, p.z});  // on the bike's centre plane
    col->suspensionDistance = bikeWheels.setting.Distance;
    col->suspensionSpring.spring = bikeSetting.springs;
    col->suspensionSpring.damper = bikeSetting.dampers;
    col->radius = bikeWheels.setting.Radius;
    col->mass = bikeWheels.setting.Weight;
    col->forwardFriction.asymptoteValue = 0.5f;
    col->forwardFriction.extremumSlip = 0.4f;
    col->forwardFriction.asymptoteSlip = 0.8f;
    col->forwardFriction.stiffness = bikeSetting.stiffness;
    col->sidewaysFriction.asymptoteValue = 0.75f;
    col->sidewaysFriction.extremumSlip = 0.2f;
    col->sidewaysFriction.asymptoteSlip = 0.5f;
    col->sidewaysFriction.stiffness = bikeSetting.stiffness;
  }
}

void BikeControl::Update() {
  if (broken_) return;
  const float dt = Time::deltaTime();
  const VehicleStatus status = AIVScript ? AIVScript->vehicleStatus : VehicleStatus::EmptyOff;
  Drivetrain::MuteWhenOff(status == VehicleStatus::EmptyOff, bikeSounds.IdleEngine.get(), bikeSounds.nitro.get(), bikeOff);
  // A bike crashed by a hit rides again once someone takes it (it is rolled upright below).
  const bool ridden = status == VehicleStatus::Player || status == VehicleStatus::AI;
  if (crashedByHit_ && ridden && !wasRidden_) {
    crash = false;
    crashedByHit_ = false;
  }
  wasRidden_ = ridden;
  if (AIVScript) {
    AIVScript->AIActive = status == VehicleStatus::AI;
    if (status == VehicleStatus::Player) drivetrain().PublishToDriver(*AIVScript);
  }

  // Handlebar and lean; the lean grows with speed up to 100 and leans against the steer sign.
  steer2 = Mathf::LerpAngle(steer2, -(steer * bikeSetting.maxSteerAngle), 10 * dt);
  MotorRotation = Mathf::LerpAngle(MotorRotation, steer2 * bikeSetting.maxTurn * Mathf::Clamp(speed / 100, 0.0f, 1.0f), 5 * dt);
  if (Transform* s = bikeSetting.bikeSteer.get(); s && wheels[0].collider)
    s->SetLocalRotation(SteerRotation * Quaternion::Euler(0, wheels[0].collider->steerAngle, 0));

  Transform* body = bikeSetting.MainBody.get();
  if (crash) {
    if (body) body->SetLocalRotation(Quaternion::identity);
    Wheelie = 0;
    return;
  }

  const float rootZ = Angle360(transform().localEulerAngles().z);
  flipRotate = (rootZ > 90 && rootZ < 270) ? 180.0f : 0.0f;

  Wheelie = Mathf::Clamp(Wheelie, 0.0f, bikeSetting.maxWheelie);
  if (shifting) {
    // The rate falls with speed (speedWheelie at 50); at rest or backwards nothing changes.
    const float divisor = speed / 50;
    if (divisor > 0) Wheelie += bikeSetting.speedWheelie * dt / divisor;
  } else {
    Wheelie = Mathf::MoveTowards(Wheelie, 0, 2 * bikeSetting.speedWheelie * dt * 1.3f);
  }

  const float back = flipRotate - rootZ;
  deltaRotation1 = Quaternion::Euler(-Wheelie, 0, MotorRotation + back);
  deltaRotation2 = Quaternion::Euler(0, 0, back);
  // The physics body is rolled back upright (or onto its back when over); the lean is drawn only.
  if (Mathf::Abs(Mathf::DeltaAngle(0, back)) > 0.001f) myRigidbody->SetRotation(myRigidbody->rotation() * deltaRotation2);
  if (body) body->SetLocalRotation(deltaRotation1);
}

void BikeControl::ShiftUp() { drivetrain().ShiftUp(); }

void BikeControl::ShiftDown() { drivetrain().ShiftDown(); }

void BikeControl::UpdateLights() {
  if (AIVScript->vehicleStatus == VehicleStatus::EmptyOff) return;
  const bool braking = accel < 0 || speed < 1;  // the hand brake alone does not light them
  for (auto& ref : bikeLights.brakeLights) {
    Light* l = ref.get();
    if (!l) continue;
    l->intensity = Mathf::Lerp(l->intensity, braking ? kLightIntensity : 0.0f, 0.1f);
    const bool lit = l->intensity != 0;
    if (l->enabled() != lit) l->SetEnabled(lit);
  }
}

void BikeControl::FixedUpdate() {
  if (broken_ || !AIVScript || !myRigidbody) return;
  const float dt = Time::fixedDeltaTime();
  Rigidbody& rb = *myRigidbody;

  speed = rb.velocity().magnitude() * kSpeedFactor;
  AIVScript->vehicleSpeed = speed;
  if (!crash) {
    rb.constraints = rb.constraints | RigidbodyConstraints::FreezeRotationZ;
    rb.SetCenterOfMass(bikeSetting.shiftCentre);
  } else {
    rb.constraints = RigidbodyConstraints::None;
    rb.SetCenterOfMass(Vector3::zero);
  }

  // A crashed bike takes no input in simple mode.
  drivetrain().ReadControls(*AIVScript, testInput, true, crash);
  drivetrain().AutomaticGearbox(kReverseSpeed);

  if (speed < 1) Backward = true;
  if (currentGear == 0 && Backward) {
    if (speed < -10 * drivetrain().Gear(0)) accel = -accel;
  } else {
    Backward = false;
  }

  UpdateLights();

  drivetrain().SmoothWantedRPM();

  WheelHit probe;
  bool anyContact = false;
  for (BikeWheelComponent& w : wheels)
    if (w.collider && w.collider->GetGroundHit(probe)) anyContact = true;

  float rpmSum = 0;
  int driven = 0;
  for (size_t i = 0; i < wheels.size(); ++i) WheelPass(i, dt, rpmSum, driven, anyContact);

  const int e = drivetrain().UpdateMotorRPM(rpmSum, driven, efficiencyTableStep, static_cast<int>(efficiencyTable.size()));
  for (BikeWheelComponent& w : wheels) TorqueAndSteer(w, e);

  if (AIVScript->vehicleStatus != VehicleStatus::EmptyOff)
    if (AudioSource* idle = bikeSounds.IdleEngine.get()) drivetrain().EngineSound(*idle);
}

void BikeControl::SetSkidmarks(BikeWheelComponent& w, bool on) {
  if (!w.collider) return;
  if (auto* marks = w.collider->entity().GetComponent<WheelSkidmarks>(); marks && marks->enabled() != on) marks->SetEnabled(on);
}

void BikeControl::WheelPass(size_t i, float dt, float& rpmSum, int& driven, bool anyContact) {
  BikeWheelComponent& w = wheels[i];
  WheelCollider* W = w.collider.get();
  Transform* M = w.wheel.get();
  Transform* A = w.axle.get();
  if (!W || !M || !A) return;
  const bool rear = i == 1;
  Drivetrain train = drivetrain();

  // Engine-speed sample from the driven (rear) wheel.
  if (w.drive) train.SampleEngine(*W, kNeutralRevs, rpmSum, driven);

  // Crashed, the wheels are loose colliders; riding, the physics wheels carry the bike.
  if (W->enabled() == crash) W->SetEnabled(!crash);
  Collider* own = OwnCollider(M);
  if (!own) own = OwnCollider(A);
  if (!own) own = OwnCollider(&W->transform());
  if (own && own->enabled() != crash) own->SetEnabled(crash);

  // Brakes and slip.
  if (train.Braking()) {
    train.BrakeWheel(*W, w.rotation, rear, bikeSetting.slipBrake);
  } else {
    W->brakeTorque = accel == 0 ? kCoastBrake : 0.0f;
    slip = Mathf::Lerp(slip, 1, 0.02f);
    w_rotate = w.rotation;
  }

  // Tyre grip of the rear wheel.
  if (rear) {
    const float stiffness = bikeSetting.stiffness / SafeDivisor(slip);
    W->forwardFriction.stiffness = stiffness;
    W->sidewaysFriction.stiffness = stiffness;
  }

  // Boost (once per wheel, so its rates act once per wheel).
  shifting = train.Boost(true, bikeSounds.nitro.get(), bikeParticles.shiftParticle1.get(),
                         bikeParticles.shiftParticle2.get(), kNitroVolume, dt);

  // Mesh spin (the steering shows on the handlebar, not on the mesh).
  w.rotation = Mathf::Repeat(w.rotation + dt * W->rpm() * 360.0f / 60.0f, 360.0f);
  M->SetLocalRotation(Quaternion::Euler(w.rotation, 0, 0));

  // Ground contact: the front wheel does not count while it is lifted.
  Vector3 local = A->localPosition();
  WheelHit hit;
  const bool contact = W->GetGroundHit(hit) && (rear || Wheelie == 0);
  if (contact) {
    GroundEffects(i, hit, dt);
    const float d = Vector3::Dot(M->position() - hit.point, transform().up());
    local.y = Mathf::Clamp(local.y - (d - W->radius), w.startPos.y - bikeWheels.setting.Distance,
                           w.startPos.y + bikeWheels.setting.Distance);
    myRigidbody->angularDrag = crash ? 0.0f : 10.0f;
    grounded = true;
    SetSkidmarks(w, true);
  } else {
    grounded = false;
    SetSkidmarks(w, false);
    Particle[i].StopSmoke();
    local.y = w.startPos.y - bikeWheels.setting.Distance;
    if (!anyContact) {
      myRigidbody->SetCenterOfMass({0, 0.2f, 0});
      myRigidbody->angularDrag = 1;
      myRigidbody->AddForce({0, -kAirPull, 0});
    }
  }
  A->SetLocalPosition(local);
}

void BikeControl::GroundEffects(size_t i, const WheelHit& hit, float dt) {
  if (!wheels[i].wheel) return;
  const WheelGroundState state{brake, speed, accel, i == 1, Mathf::Clamp(speed / 60, 0.0f, 0.5f)};
  UpdateWheelGroundEffect(Particle[i], bikeParticles.brakeParticlePrefab, transform(), *wheels[i].wheel.get(), hit,
                          bikeSetting.hitGround, state, dt);
}

void BikeControl::TorqueAndSteer(BikeWheelComponent& w, int efficiency) {
  WheelCollider* W = w.collider.get();
  if (!W) return;
  const Drivetrain train = drivetrain();
  if (w.drive) train.DriveTorque(*W, efficiencyTable[static_cast<size_t>(efficiency)]);
  W->steerAngle = train.SpeedSteerAngle(w.maxSteer);  // always by speed: no smooth-steer case
}

void BikeControl::EnterWater() {
  // Only the player's own bike restarts the level; others just sink.
  if (!AIVScript || AIVScript->vehicleStatus != VehicleStatus::Player) return;
  World& world = World::Current();
  const int index = world.activeScene().buildIndex();
  if (index >= 0) world.scenes().LoadScene(index);
}

void BikeControl::ThrowRiderOff() {
  const Vector3 v = myRigidbody->velocity();
  const Vector3 p = transform().position();
  char where[96];
  std::snprintf(where, sizeof where, " at (%.1f, %.1f, %.1f)", p.x, p.y, p.z);
  Log::Info("BikeControl: '" + entity().name + "' crashed at speed " + std::to_string(static_cast<int>(speed)) + where +
            "; the rider is thrown off");
  if (auto* parts = GetComponent<BikeComponents>()) {
    parts->driving = false;  // an NPC rider is thrown off by the bike's entry component
    if (Transform* seat = parts->sitPoint.get()) {
      for (Transform* child : seat->children()) {
        auto* rider = child->entity().GetComponent<DriveVehicle>();
        if (!rider || rider->agentType != AgentType::Player) continue;
        Transform& rt = child->entity().transform();
        const Vector3 at = rt.position() + Vector3::up * 0.8f;
        rider->EndOnFoot();
        rt.SetPosition(at);
        if (auto* body = rt.entity().GetComponent<Rigidbody>()) body->SetVelocity(v * 0.1f + Vector3::up * kThrowUp);
        break;
      }
    }
  }
  AIVScript->vehicleStatus = VehicleStatus::EmptyOn;
}

void BikeControl::OnCollisionEnter(const Collision& collision) {
  if (broken_) return;
  if (collision.collider && collision.collider->CompareTag("Water")) EnterWater();
  if (AudioSource* c = bikeSounds.crash.get(); c && !c->isPlaying() && c->isActiveAndEnabled()) {
    c->Play();
    c->volume = Mathf::Clamp(myRigidbody->velocity().magnitude() / 10, 0.1f, 1.0f);
  }
  // A head-on hit (a wall, a car) at crash speed; the ground and ramps under the wheels do not count.
  if (crashSpeed > 0 && !crash && collision.contactCount() > 0) {
    const Vector3 n = collision.GetContact(0).normal;
    const float impact = Mathf::Abs(Vector3::Dot(collision.relativeVelocity, n)) * kSpeedFactor;
    if (Mathf::Abs(n.y) < 0.5f && impact >= crashSpeed) {
      crash = true;
      crashedByHit_ = true;
      ThrowRiderOff();
    }
  }
}

void BikeControl::OnTriggerEnter(Collider& other) {
  if (!broken_ && other.CompareTag("Water")) EnterWater();
}

}  // namespace game
