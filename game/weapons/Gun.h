#pragma once
// One firearm (pistol, rifle, rocket launcher) hanging under a character's weapon holder. Every
// frame it reads its fire input (a named virtual button, or continuous fire for the guns of armed
// pedestrians), limits the rate of fire, spawns one projectile per muzzle with an impulse, shows a
// muzzle flash and throws out shells, keeps the magazine and the reserve, and raises the
// animator's "isReloading" when the magazine runs dry while rounds are left. The reload animation
// refills the magazine through WeaponManager::Reload, which calls Reload() here.

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/core/Vector3.h"

namespace engine {
class Animator;
}

namespace game {

class Gun : public engine::Component {
 public:
  enum class GunType { Pistol = 0, Rifle = 1 };
  enum class ShootingMode { Auto = 0, Semi = 1 };

  bool autoFire = false;                        // fire continuously without input (armed pedestrians)
  bool aimTowardsPlayer = false;                // aim at the hero every frame (armed pedestrians)
  std::string fireButton = "Fire3";             // virtual button that fires (the hero's attack button)
  std::string weaponName = "weapon";            // display name, shown on the HUD
  GunType gunType = GunType::Pistol;            // copied to the weapon manager for the aim pose
  ShootingMode shootingMode = ShootingMode::Semi;  // Auto: while held; Semi: once per press
  int damage = 10;                              // damage points of one projectile
  float force = 10;                             // push strength; the projectile gets force × 10 (N·s)
  float fireRate = 0.25f;                       // s, minimum time between two shots
  int magLimit = 7;                             // rounds, magazine capacity
  int totalBullets = 21;                        // rounds in reserve outside the magazine
  int bulletsInCurrentMag = 7;                  // rounds in the magazine (may go below 0 with several muzzles)
  bool isReloading = false;                     // state: reload requested in this frame
  bool correctAiming = true;                    // turn every muzzle towards the aim point before a shot
  bool enableAiming = true;                     // pin the gun to its holder's origin every frame
  engine::TemplateRef bulletPrefab;             // the projectile template
  std::vector<engine::Ref<engine::Transform>> shootPoints;  // muzzles: one projectile each per shot
  engine::Ref<engine::Transform> aimCorrector;  // the aim point (required)
  float bulletSpeed = 200;                      // N·s impulse along the muzzle's forward axis
  engine::Vector3 bulletRotationCorrector{0, 0, 0};  // degrees, extra local Euler rotation of a projectile
  float bulletDestroyTime = 2;                  // s, projectile lifetime
  engine::AssetRef<engine::AudioClip> fireClip;      // shot sound, optional
  engine::AssetRef<engine::AudioClip> dryFireClip;   // empty-magazine trigger sound, optional
  engine::TemplateRef muzzleFlash;              // flash effect template, optional
  engine::Vector3 flashPositionCorrector{0, 0, 0};   // m, flash position relative to the muzzle
  engine::Vector3 flashRotationCorrector{0, 0, 0};   // degrees, extra local Euler rotation of the flash
  float flashDestroyTime = 0.05f;               // s, flash lifetime
  engine::TemplateRef shellPrefab;              // ejected shell template, optional
  std::vector<engine::Ref<engine::Transform>> shellExitPoints;  // ejection ports
  engine::Vector3 shellRotationCorrector{0, 0, 0};   // degrees, extra local Euler rotation of a shell
  float shellDestroyTime = 3;                   // s, shell lifetime
  engine::Ref<engine::AudioSource> audioSource;  // state: this entity's audio source, taken at creation

  /// Refills the magazine from the reserve and clears the reload request (animator too).
  void Reload();
  /// Plays `reloadAudio` once on the gun's audio source (for designer-bound events).
  void PlayReloadAudio(engine::AssetRef<engine::AudioClip> reloadAudio);
  /// Bindable form of PlayReloadAudio: the clip by name.
  void PlayReloadAudioByName(std::string clipName) { PlayReloadAudio(engine::AssetRef<engine::AudioClip>(clipName)); }

  // The steps of the per-frame update, public so that tests and other components can drive them.
  void CorrectAiming();
  void UpdateInputs();
  void FinalizeFire();
  void FinalizeAim();
  void Fire();
  void InstantiateMuzzleFlash(engine::Transform& instantiatePoint);
  void InstantiateBulletShell();
  void PlayFireAudio();
  void Aim();

  /// False when the gun was set up without a projectile or a muzzle (it then never fires).
  bool usable() const { return usable_; }
  /// The animator of the character that carries the gun (null when none).
  engine::Animator* characterAnimator() const;
  float timeSinceLastShot() const { return fireCounter; }

  static void Reflect(engine::TypeBuilder<Gun>& t);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void SetAnimatorReloading(bool value);
  void IgnoreCarrier(engine::Entity& projectile);

  bool fire = false;          // fire input of this frame
  float fireCounter = 0;      // s since the last shot; grows only while below fireRate
  bool usable_ = false;       // projectile and at least one muzzle present
  engine::Ref<engine::Animator> animator;   // the character's animator (the weapon manager's entity)
  engine::Ref<engine::Transform> player;    // the entity tagged "Player"
};

}  // namespace game
