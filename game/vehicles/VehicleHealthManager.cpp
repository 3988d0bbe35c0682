#include "game/vehicles/VehicleHealthManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/CameraShake.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/VehicleControl.h"

using namespace engine;

namespace game {

void VehicleHealthManager::Reflect(TypeBuilder<VehicleHealthManager>& t) {
  t.field("OnDie", &VehicleHealthManager::OnDie)
      .field("hitImpact", &VehicleHealthManager::hitImpact)
      .field("isAlive", &VehicleHealthManager::isAlive)
      .field("health", &VehicleHealthManager::health)
      .field("maxHealth", &VehicleHealthManager::maxHealth)
      .field("fireEffect", &VehicleHealthManager::fireEffect)
      .field("explosionEffect", &VehicleHealthManager::explosionEffect)
      .field("explosionSound", &VehicleHealthManager::explosionSound)
      .field("bodyParts", &VehicleHealthManager::bodyParts)
      .field("destroyedMaterial", &VehicleHealthManager::destroyedMaterial)
      .method("GetDamage", &VehicleHealthManager::TakeDamage)
      .method("AddExplosionEffect", &VehicleHealthManager::AddExplosionEffect)
      .method("PlayDestroySound", &VehicleHealthManager::PlayDestroySound)
      .method("ChangeMaterial", &VehicleHealthManager::ChangeMaterial);
}

void VehicleHealthManager::Start() {
  if (Entity* fire = fireEffect.get()) fire->SetActive(false);
  isAlive = true;
  health = maxHealth;
}

void VehicleHealthManager::Update() {
  // Burning costs health per frame of game time; a paused game (time scale 0) burns nothing.
  if (Time::deltaTime() <= 0) return;
  if (burning()) {
    GetDamage(kBurnDamagePerFrame, nullptr);
    if (Entity* fire = fireEffect.get()) fire->SetActive(true);
  }
}

void VehicleHealthManager::GetDamage(float _amount, Transform* /*_attacker*/) {
  if (!isAlive) return;
  // A dormant car is a dynamic body again before anything of the hit (a blast) acts on it.
  if (VehicleControl* car = GetComponent<VehicleControl>()) car->Wake(true);
  if (health > 0) {
    health -= _amount;
    TakeControlAway();
  }
  if (health <= 0) {
    isAlive = false;
    if (explosionEffect) AddExplosionEffect();
    if (explosionSound) PlayDestroySound();
    if (destroyedMaterial) ChangeMaterial();
    if (OnDie.HasListeners()) OnDie.Invoke();
    CountOut();
    ReportKill();
    HurtOccupant();
    World::Current().Destroy(&entity(), kWreckSeconds);
  } else if (health < kBurnBelow * maxHealth) {
    if (Entity* fire = fireEffect.get()) fire->SetActive(true);
  }
}

void VehicleHealthManager::TakeControlAway() {
  // A car (car dynamics) or a bike loses its driver's control; the helicopter has neither and
  // keeps flying. Bikes are recognised by their entry description, since their dynamics may not
  // be on the template.
  if (entity().GetComponent<VehicleControl>()) {
    if (CarComponents* car = entity().GetComponent<CarComponents>()) car->driving = false;
  } else if (BikeComponents* bike = entity().GetComponent<BikeComponents>()) {
    bike->driving = false;
  } else {
    return;
  }
  AIVehicle* ai = entity().GetComponent<AIVehicle>();
  // A player-driven car keeps its status: the seat writes Player back every frame, and flipping
  // it to EmptyOn in between (every frame while burning) would let the physics step see either.
  if (ai && ai->vehicleStatus != VehicleStatus::Player) ai->vehicleStatus = VehicleStatus::EmptyOn;
}

void VehicleHealthManager::CountOut() {
  // The population place is held by the vehicle's DestroyGameObject: it lowers the cop-car or
  // traffic count the spawner raised, once, so the later despawn of the wreck does not lower it
  // again. A vehicle nobody counted in (parked, placed by hand, the helicopter) lowers nothing.
  if (DestroyGameObject* place = entity().GetComponent<DestroyGameObject>()) place->CountOut();
}

void VehicleHealthManager::ReportKill() {
  // Every destroyed vehicle is one kill, whoever destroyed it.
  if (WantedLevelManager* wanted = WantedLevelManager::Find()) wanted->UpdateWantedLevel();
}

void VehicleHealthManager::HurtOccupant() {
  Transform* seat = nullptr;
  if (CarComponents* car = entity().GetComponent<CarComponents>()) seat = car->sitPoint.get();
  else if (BikeComponents* bike = entity().GetComponent<BikeComponents>()) seat = bike->sitPoint.get();
  if (!seat) return;
  // The seated character is parented under the seat.
  if (IDamageable* occupant = seat->entity().GetComponentInChildren<IDamageable>())
    occupant->GetDamage(kOccupantDamage, &transform());
}

void VehicleHealthManager::AddExplosionEffect() {
  const Vector3 at = transform().position();
  if (auto tmpl = explosionEffect.get()) World::Current().Instantiate(*tmpl, at, Quaternion::identity, &transform());
  CameraShake::Explosion(at);
  // The blast throws the wreck up and makes it tumble, whatever its mass.
  if (Rigidbody* rb = entity().GetComponent<Rigidbody>())
    rb->AddExplosionForce(kBlastStrength, at + Vector3{0, -kBlastDepth, 0}, kBlastRadius, kBlastUpwards,
                          ForceMode::VelocityChange);
}

void VehicleHealthManager::PlayDestroySound() {
  Entity* audioObj = World::Current().CreateEntity("audioObj");
  audioObj->transform().SetPosition(transform().position());
  AudioSource* source = audioObj->AddComponent<AudioSource>();
  source->clip = explosionSound;
  source->Play();
  World::Current().Destroy(audioObj, 3);
}

void VehicleHealthManager::ChangeMaterial() {
  for (const Ref<MeshRenderer>& part : bodyParts)
    if (MeshRenderer* r = part.get()) r->sharedMaterial = destroyedMaterial;
}

}  // namespace game
