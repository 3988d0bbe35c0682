#include "game/abilities/LaserAttack.h"

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Dormancy.h"
#include "game/player/IDamageable.h"
#include "game/player/OtherInputs.h"
#include "game/player/PlayerHealthManager.h"
#include "game/traffic/AIVehicle.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using namespace engine;

namespace {

// The damage contract on `e`, only while its health is above 0 (the dead take no more damage).
IDamageable* LiveTarget(const Entity& e) {
  IDamageable* d = e.GetComponent<IDamageable>();
  return d && d->GetCurrentHealth() > 0 ? d : nullptr;
}

}  // namespace

void LaserAttack::Reflect(TypeBuilder<LaserAttack>& t) {
  t.field("laserPrefab", &LaserAttack::laserPrefab)
      .field("damage", &LaserAttack::damage)
      .field("range", &LaserAttack::range)
      .field("detectableLayers", &LaserAttack::detectableLayers)
      .field("forceToApplyOnObject", &LaserAttack::forceToApplyOnObject)
      .field("startLaser", &LaserAttack::startLaser);
}

void LaserAttack::Awake() {
  animator = GetComponent<Animator>();
  playerHealthManager = GetComponent<PlayerHealthManager>();
  otherInputs = GetComponent<OtherInputs>();
  if (animator) startPoint = animator->GetBoneTransform(HumanBodyBones::Head);
}

// The camera (and the "Laser End" under it) is looked up before the first frame rather than at
// creation: the hero may be created before the camera in its scene.
void LaserAttack::Start() { FindCamera(); }

void LaserAttack::FindCamera() {
  if (!startPoint && animator) startPoint = animator->GetBoneTransform(HumanBodyBones::Head);
  if (!cam) cam = Camera::main();
  if (!endPoint && cam) {
    Entity* end = World::Current().CreateEntity("Laser End");
    end->transform().SetParent(&cam->transform(), false);
    end->transform().SetLocalPosition({0, 0, range});
    endPoint = &end->transform();
  }
}

void LaserAttack::SetLaserInput(bool _startLaser) { startLaser = _startLaser; }

void LaserAttack::Update() {
  FindCamera();
  if (Transform* end = endPoint.get()) end->SetLocalPosition({0, 0, range});
  // The input counts only while the component that feeds it runs: in a vehicle it is switched
  // off and would otherwise leave the last "held" value behind.
  if (OtherInputs* in = otherInputs.get(); in && !in->enabled()) startLaser = false;

  const float amount = kEnergyPerSecond * Time::deltaTime();
  PlayerHealthManager* health = playerHealthManager.get();
  const Animator* anim = animator.get();
  const bool blocked = (anim && (anim->GetBool("isSprinting") || anim->GetBool("isHoldingWeapon") ||
                                 anim->GetBool("grapple") || anim->GetBool("isCrawling"))) ||
                       !health || health->GetEnergy() <= 0;
  if (blocked) {
    startLaser = false;
    if (health) health->RegainEnergy(amount);
    StopBeam();
    return;
  }
  if (!startLaser) {
    health->RegainEnergy(amount);
    StopBeam();
    return;
  }

  health->ConsumeEnergy(amount);
  if (!laserObj && !beamUnavailable) {
    // A missing or broken template is reported once; the laser then works without a beam.
    const auto prefab = laserPrefab.get();
    Entity* beamEntity = prefab ? World::Current().Instantiate(*prefab) : nullptr;
    if (!beamEntity) {
      Log::Error("LaserAttack on '" + entity().name + "': the beam template '" + laserPrefab.name +
                 "' cannot be spawned; the laser fires without a beam");
      beamUnavailable = true;
    } else {
      beamEntity->SetActive(true);
      laserObj = beamEntity;
      laser = beamEntity->GetComponentInChildren<BeamEffect>();
      if (BeamEffect* effect = laser.get()) effect->SetMaxLength(range);
    }
  }
  Entity* beamEntity = laserObj.get();
  const Transform* head = startPoint.get();
  if (beamEntity) beamEntity->transform().SetPosition(head ? head->position() : transform().position());

  Camera* camera = cam.get();
  if (!camera) return;
  const Transform& ct = camera->transform();
  RaycastHit hit;
  if (Physics::Raycast(ct.position(), ct.forward(), hit, range, detectableLayers)) {
    if (beamEntity) beamEntity->transform().LookAt(hit.point);
    AddForceOnRigidboy(hit);
  } else {
    health->RegainEnergy(amount);  // refused in the frame of a consumption; kept for the energy cycle
    if (beamEntity && endPoint) beamEntity->transform().LookAt(endPoint->position());
  }
}

void LaserAttack::LateUpdate() {
  // While the beam is on the hero faces where the camera looks.
  if (!laserObj || !cam) return;
  transform().SetEulerAngles({0, cam->transform().eulerAngles().y, 0});
}

void LaserAttack::AddForceOnRigidboy(const RaycastHit& hit) {
  if (!hit.collider) return;
  const Entity& hitEntity = hit.collider->entity();
  const float dt = Time::deltaTime();
  IDamageable* target = nullptr;
  if (Rigidbody* body = hitEntity.GetComponentInParent<Rigidbody>()) {
    WakeDormant(*body);  // a far walker or car is kinematic while dormant: it wakes to take the push
    body->AddForceAtPosition(-hit.normal * forceToApplyOnObject * dt, hit.point, ForceMode::VelocityChange);
    // A car or bike touched by the beam loses its driver: its AI stops driving it.
    if (body->GetComponent<VehicleControl>()) {
      if (CarComponents* car = body->GetComponent<CarComponents>()) car->driving = false;
    } else if (BikeComponents* bike = body->GetComponent<BikeComponents>()) {
      bike->driving = false;
    }
    if (AIVehicle* ai = body->GetComponent<AIVehicle>()) {
      // Nobody drives: the AI stops at once (the dynamics would switch it off next step) and its
      // last outputs read as a stop.
      ai->vehicleStatus = VehicleStatus::EmptyOn;
      ai->AIActive = false;
      ai->AIAccel = 0;
      ai->AIBrake = true;
    }
    target = LiveTarget(body->entity());
  } else {
    target = LiveTarget(hitEntity);
  }
  if (target) target->GetDamage(damage * dt, &transform());
}

void LaserAttack::StopBeam() {
  if (Entity* beamEntity = laserObj.get()) World::Current().Destroy(beamEntity);
  laserObj.Reset();
  laser.Reset();
}

void LaserAttack::OnDisable() {
  startLaser = false;
  StopBeam();
}

void LaserAttack::OnDestroy() {
  if (Transform* end = endPoint.get(); end && !end->entity().destroyPending()) World::Current().Destroy(&end->entity());
}

}  // namespace game
