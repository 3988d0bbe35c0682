#pragma once
// The hero's eye laser: while "Fire2" is held and the hero has energy, a beam runs from the head
// bone to what the main camera looks at (at most `range` metres). It costs 2 energy per second
// (regained after a pause when not firing), pushes the rigid body it hits, stops the AI driving
// of a car or bike it touches and damages anything with the damage contract at `damage` per
// second. Sprinting, holding a weapon, grappling or crawling switch it off. While the beam exists
// the hero faces the camera's heading.
//
// The input counts only while the input component that feeds it (OtherInputs) is enabled, so a
// laser held while getting into a vehicle stops at once; SetLaserInput(false) does the same.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/BeamEffect.h"
#include "engine/render/Camera.h"

namespace game {

class PlayerHealthManager;
class OtherInputs;

class LaserAttack : public engine::Component {
 public:
  static constexpr float kEnergyPerSecond = 2;  // energy units per second of firing (and of regain)

  engine::TemplateRef laserPrefab;     // the beam effect template (default none)
  float damage = 50;                   // damage per second of beam contact (default 50)
  float range = 100;                   // m, beam and ray length (default 100)
  engine::LayerMask detectableLayers;  // layers the beam ray can hit (default none)
  float forceToApplyOnObject = 10;     // m/s² velocity change per second pushed into what is hit (default 10)

  /// Called every frame by the input layer: whether "Fire2" is held.
  void SetLaserInput(bool _startLaser);
  /// Pushes, stops and damages what the beam ray hit (one frame's worth).
  void AddForceOnRigidboy(const engine::RaycastHit& hit);

  /// The beam entity while the laser is on, otherwise null.
  engine::Entity* beam() const { return laserObj.get(); }
  /// The "Laser End" point, `range` metres ahead of the camera.
  engine::Transform* laserEnd() const { return endPoint.get(); }
  /// The laser input of this frame.
  bool input() const { return startLaser; }

  static void Reflect(engine::TypeBuilder<LaserAttack>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void FindCamera();
  void StopBeam();

  bool startLaser = false;                     // laser input of this frame (held)
  engine::Ref<engine::Transform> startPoint;   // the head bone: the beam's origin
  engine::Ref<engine::Entity> laserObj;        // the beam entity while the laser is on
  engine::Ref<engine::Transform> endPoint;     // "Laser End", range metres in front of the camera
  engine::Ref<engine::BeamEffect> laser;       // the beam effect of laserObj
  engine::Ref<engine::Camera> cam;
  engine::Ref<engine::Animator> animator;
  engine::Ref<PlayerHealthManager> playerHealthManager;
  engine::Ref<OtherInputs> otherInputs;        // the input component that feeds this one
  bool beamUnavailable = false;                // the beam template could not be spawned (logged once)
};

}  // namespace game
