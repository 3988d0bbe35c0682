/*
 * Drives one gun through its frame: aim, read the trigger, advance the shot timer, then either
 * fire or request a reload, and finally pin the gun to its holder. Awake must find a projectile
 * name and a live muzzle, otherwise Update does nothing. The rate limit sits in FinalizeFire and
 * the magazine check in Update, so calling Fire() directly bypasses both. A reload request only
 * raises flags; the rounds move when Reload() is called from outside.
 */
#include "game/weapons/Gun.h"

#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/WarheadRPG.h"
#include "game/weapons/WeaponManager.h"

namespace game {

using namespace engine;

namespace {

constexpr float kRadToDeg = 57.29578f;

// Yaw (degrees about world up) that faces from `from` towards `to`; false when `to` is straight
// above or below (no horizontal direction to face).
bool YawTowards(const Vector3& from, const Vector3& to, float& yaw) {
  const Vector3 d = (to - from).normalized();
  // The vector has unit length, so the limit depends on direction and not on distance: a
  // horizontal part under 0.00001 counts as vertical.
  if (d.x * d.x + d.z * d.z < 1e-10f) return false;
  // With x first and z second, the angle is measured from +z: a direction of (0, 0, 1) gives 0
  // degrees and (1, 0, 0) gives 90.
  yaw = std::atan2(d.x, d.z) * kRadToDeg;
  return true;
}

}  // namespace

void Gun::Reflect(TypeBuilder<Gun>& t) {
  t.field("autoFire", &Gun::autoFire)
      .field("aimTowardsPlayer", &Gun::aimTowardsPlayer)
      .field("fireButton", &Gun::fireButton)
      .field("fire", &Gun::fire)
      .field("weaponName", &Gun::weaponName)
      .field("gunType", &Gun::gunType)
      .field("shootingMode", &Gun::shootingMode)
      .field("damage", &Gun::damage)
      .field("force", &Gun::force)
      .field("fireRate", &Gun::fireRate)
      .field("fireCounter", &Gun::fireCounter)
      .field("magLimit", &Gun::magLimit)
      .field("totalBullets", &Gun::totalBullets)
      .field("bulletsInCurrentMag", &Gun::bulletsInCurrentMag)
      .field("isReloading", &Gun::isReloading)
      .field("correctAiming", &Gun::correctAiming)
      .field("enableAiming", &Gun::enableAiming)
      .field("bulletPrefab", &Gun::bulletPrefab)
      .field("shootPoints", &Gun::shootPoints)
      .field("aimCorrector", &Gun::aimCorrector)
      .field("bulletSpeed", &Gun::bulletSpeed)
      .field("bulletRotationCorrector", &Gun::bulletRotationCorrector)
      .field("bulletDestroyTime", &Gun::bulletDestroyTime)
      .field("fireClip", &Gun::fireClip)
      .field("dryFireClip", &Gun::dryFireClip)
      .field("muzzleFlash", &Gun::muzzleFlash)
      .field("flashPositionCorrector", &Gun::flashPositionCorrector)
      .field("flashRotationCorrector", &Gun::flashRotationCorrector)
      .field("flashDestroyTime", &Gun::flashDestroyTime)
      .field("shellPrefab", &Gun::shellPrefab)
      .field("shellExitPoints", &Gun::shellExitPoints)
      .field("shellRotationCorrector", &Gun::shellRotationCorrector)
      .field("shellDestroyTime", &Gun::shellDestroyTime)
      .field("audioSource", &Gun::audioSource)
      .method("Reload", &Gun::Reload)
      .method("PlayReloadAudio", &Gun::PlayReloadAudioByName);
}

void Gun::Awake() {
  if (WeaponManager* manager = GetComponentInParent<WeaponManager>(true))
    animator = manager->GetComponent<Animator>();
  if (Entity* hero = World::Current().FindWithTag("Player")) player = &hero->transform();

  bool anyMuzzle = false;
  for (const auto& p : shootPoints) anyMuzzle = anyMuzzle || p.get() != nullptr;
  // Only the template's name is checked here. Fire() tests again whether it resolves, and skips
  // null muzzles, so one live muzzle is enough.
  if (bulletPrefab.name.empty() || !anyMuzzle) {
    Log::Error("No Bullet or ShootPoint found!");
    usable_ = false;
    return;
  }
  usable_ = true;
  audioSource = GetComponent<AudioSource>();
}

Animator* Gun::characterAnimator() const { return animator.get(); }

void Gun::SetAnimatorReloading(bool value) {
  if (Animator* a = animator.get())
    if (a->HasParameter("isReloading")) a->SetBool("isReloading", value);
}

void Gun::Update() {
  if (!usable_) return;
  if (aimTowardsPlayer) CorrectAiming();
  UpdateInputs();
  // Advanced before the fire check, so this frame's time counts. The overshoot is lost at the
  // reset: with fireRate 0.25 and frames of 0.1 s, the counter reads 0.1, 0.2, 0.3 and a shot
  // leaves every third frame.
  if (fireCounter < fireRate) fireCounter += Time::deltaTime();

  if (isReloading) {
    // The frame after a reload request never shoots, whatever the input.
    isReloading = false;
  } else {
    if (fire) {
      if (bulletsInCurrentMag >= 1) {
        FinalizeFire();
      } else if (dryFireClip.get() != nullptr) {
        if (AudioSource* source = audioSource.get()) source->PlayOneShot(dryFireClip);
      }
    }
    // While the magazine stays empty, isReloading alternates: set in one frame, cleared in the
    // next, set again after that. The animator's flag stays up throughout, until Reload() lowers
    // it.
    if (totalBullets >= 1 && bulletsInCurrentMag <= 0) {
      isReloading = true;
      SetAnimatorReloading(true);
    }
  }

  if (enableAiming) FinalizeAim();
}

void Gun::UpdateInputs() {
  if (autoFire) fire = true;
  else if (shootingMode == ShootingMode::Semi) fire = VirtualInput::GetButtonDown(fireButton);
  else fire = VirtualInput::GetButton(fireButton);
}

void Gun::FinalizeFire() {
  if (fireCounter < fireRate) return;
  Fire();
  // Face the character towards the aim point about the vertical axis.
  Animator* a = animator.get();
  Transform* aim = aimCorrector.get();
  if (a == nullptr || aim == nullptr) return;
  Transform& holder = a->transform();
  float yaw = 0;
  // Turns the whole character and levels its pitch and roll. The projectiles have already been
  // launched, so the new facing does not affect this shot.
  if (YawTowards(holder.position(), aim->position(), yaw)) holder.SetEulerAngles({0, yaw, 0});
}

void Gun::CorrectAiming() {
  Transform* aim = aimCorrector.get();
  if (aimTowardsPlayer && aim != nullptr) {
    // The aim point moves before the muzzles turn, so they face the hero's current position and
    // not the previous one.
    if (Transform* hero = player.get()) aim->SetPosition(hero->position() + hero->up() * 1.5f);
  }
  if (correctAiming && aim != nullptr) {
    const Vector3 target = aim->position();
    for (const auto& p : shootPoints)
      if (Transform* muzzle = p.get()) {
        // LookAt needs a direction, and there is none when the muzzle sits on the aim point.
        if ((target - muzzle->position()).sqrMagnitude() > 1e-10f) muzzle->LookAt(target);
      }
  }
}

void Gun::Fire() {
  CorrectAiming();
  fireCounter = 0;
  World& world = World::Current();
  const auto bulletTemplate = bulletPrefab.get();
  for (const auto& p : shootPoints) {
    Transform* muzzle = p.get();
    if (muzzle == nullptr) continue;
    if (bulletTemplate) {
      Entity* projectile = world.Instantiate(*bulletTemplate, muzzle->position(), muzzle->rotation());
      if (projectile != nullptr) {
        // Turns only the projectile's body. The impulse below uses the muzzle's forward axis, so
        // this correction does not bend the flight path.
        projectile->transform().Rotate(bulletRotationCorrector, Transform::Space::Self);
        // Must happen before the next physics step, since the projectile may start out overlapping
        // the carrier.
        IgnoreCarrier(*projectile);
        // The resulting speed depends on the projectile's mass: an impulse of 200 gives a 2 kg
        // body 100 m/s.
        if (auto* rb = projectile->GetComponent<Rigidbody>())
          rb->AddForce(muzzle->forward() * bulletSpeed, ForceMode::Impulse);
        if (auto* bullet = projectile->GetComponent<Bullet>()) {
          bullet->damage = damage;
          bullet->force = force * 10;
        }
        if (auto* warhead = projectile->GetComponent<WarheadRPG>()) warhead->damage = damage;
        // Limits the life of a projectile that hits nothing.
        world.Destroy(projectile, bulletDestroyTime);
      }
    }
    InstantiateMuzzleFlash(*muzzle);
    // Each call serves all ejection ports, so two muzzles and two ports throw out four shells.
    InstantiateBulletShell();
    // Each muzzle costs a round, but the magazine was checked once for the whole volley: two
    // muzzles firing on 1 round leave -1.
    bulletsInCurrentMag -= 1;
  }
  PlayFireAudio();
}

void Gun::IgnoreCarrier(Entity& projectile) {
  // A muzzle can swing inside its carrier's capsule with the arm's animation: a projectile must
  // not hit the character that fired it.
  Animator* a = animator.get();
  if (a == nullptr) return;
  // Only the carrier's solid colliders in use (a living pedestrian's ragdoll colliders are off).
  std::vector<Collider*> own;
  for (Collider* c : a->entity().GetComponentsInChildren<Collider>())
    if (c->enabled() && !c->isTrigger) own.push_back(c);
  if (own.empty()) return;
  // Contacts are switched off pair by pair, so the projectile can still hit other characters.
  for (Collider* mine : projectile.GetComponentsInChildren<Collider>())
    for (Collider* carrier : own) Physics::IgnoreCollision(*mine, *carrier, true);
}

void Gun::InstantiateMuzzleFlash(Transform& instantiatePoint) {
  if (muzzleFlash.name.empty()) return;
  const auto flashTemplate = muzzleFlash.get();
  if (!flashTemplate) return;
  World& world = World::Current();
  // Parented to the muzzle, so the flash follows the gun while it lives. The local position set
  // next replaces the spawn position, while the rotation is added to the muzzle's.
  Entity* flash =
      world.Instantiate(*flashTemplate, instantiatePoint.position(), instantiatePoint.rotation(), &instantiatePoint);
  if (flash == nullptr) return;
  flash->transform().SetLocalPosition(flashPositionCorrector);
  flash->transform().Rotate(flashRotationCorrector, Transform::Space::Self);
  world.Destroy(flash, flashDestroyTime);
}

void Gun::InstantiateBulletShell() {
  if (shellPrefab.name.empty() || shellExitPoints.empty()) return;
  const auto shellTemplate = shellPrefab.get();
  if (!shellTemplate) return;
  World& world = World::Current();
  for (const auto& p : shellExitPoints) {
    Transform* port = p.get();
    if (port == nullptr) continue;
    Entity* shell = world.Instantiate(*shellTemplate, port->position(), port->rotation());
    if (shell == nullptr) continue;
    shell->transform().Rotate(shellRotationCorrector, Transform::Space::Self);
    // Throws the shell to the port's right and upwards, about 40 degrees above sideways.
    if (auto* rb = shell->GetComponent<Rigidbody>())
      rb->AddForce(port->up() * 2.5f + port->right() * 3.0f, ForceMode::Impulse);
    world.Destroy(shell, shellDestroyTime);
  }
}

void Gun::PlayFireAudio() {
  AudioSource* source = audioSource.get();
  if (source != nullptr && fireClip.get() != nullptr) source->PlayOneShot(fireClip);
}

void Gun::FinalizeAim() { Aim(); }

void Gun::Aim() { transform().SetLocalPosition(Vector3::zero); }

void Gun::Reload() {
  // A negative count is paid back from the refill: -1 in the magazine, a limit of 7 and 21 in
  // reserve become 6 and 14.
  if (bulletsInCurrentMag <= 0) {
    if (totalBullets >= magLimit) {
      bulletsInCurrentMag += magLimit;
      totalBullets -= magLimit;
    } else if (totalBullets >= 1) {
      bulletsInCurrentMag += totalBullets;
      totalBullets = 0;
    }
  } else {
    // With 3 of 7 loaded, 4 are missing: a reserve of 21 drops to 17, while a reserve of 2 is used
    // up and leaves 5 loaded. If the magazine holds more than its limit, the number is negative
    // and the surplus returns to the reserve.
    const int missing = magLimit - bulletsInCurrentMag;
    if (missing < totalBullets) {
      totalBullets -= missing;
      bulletsInCurrentMag = magLimit;
    } else {
      bulletsInCurrentMag += totalBullets;
      totalBullets = 0;
    }
  }
  // Cleared even when the reserve was empty and nothing was loaded, so the animator does not stay
  // in its reloading state.
  isReloading = false;
  SetAnimatorReloading(false);
}

void Gun::PlayReloadAudio(AssetRef<AudioClip> reloadAudio) {
  AudioSource* source = audioSource.get();
  if (source != nullptr && reloadAudio.get() != nullptr) source->PlayOneShot(reloadAudio);
}

}  // namespace game
