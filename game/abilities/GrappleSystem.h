#pragma once
// The grapple: "Fire1" shoots a ray from the main camera along its view; on a hit within
// `grappleRange` on `detectableLayers` the hero turns to the point and is pulled to it in the
// physics step, kinematic, lying along its forward axis, with the input component off and the
// camera's swing offset. The swing ends on arrival (within 5 m, or when a step would carry the
// hero past the point), on "Jump", or on a second "Fire1". The next physics step restores the
// on-foot state and, when the swing arrived on a wall of the layer "Impact", hands the hero to
// wall crawling.
//
// Animator: writes "grapple" every frame and "OnGround" false in every step of a swing.

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

namespace game {

class PlayerCamera;
class ThirdPersonUserControl;

class GrappleSystem : public engine::Component {
 public:
  static constexpr float kArriveDistance = 5;  // m from the point at which a swing has arrived

  bool isGrappling = false;                      // state: a swing is running (read by the rope)
  engine::Ref<engine::Transform> ropeStartPoint;  // where the rope starts: the right index finger's middle bone
  float grappleMoveSpeed = 1;                    // m per physics step of the pull (default 1)
  float grappleRange = 100;                      // m, length of the aim ray (default 100)
  engine::LayerMask detectableLayers;            // layers that can be grappled (default none)
  engine::Vector3 grappleCameraOffset{0, 0, 0};  // m, camera target offset during a swing (default 0)

  /// Called every frame by the input layer: `_grapple` = "Fire1" went down, `_cancle` = "Jump" went down.
  void SetGrappleInput(bool _grapple, bool _cancle);
  /// The grapple point (the marker entity's position).
  engine::Vector3 GetGrapplePoint() const;
  /// One pull step: moves the hero by `_speed` metres towards `_point`.
  void MoveTowards(engine::Vector3 _point, float _speed);
  /// Restores the on-foot state after a swing (camera offset, input, body, upright capsule).
  void CancleGrapple();

  /// The marker entity ("Grapple Helper").
  engine::Entity* grappleHelperEntity() const { return grappleHelper.get(); }
  /// The transform the last grapple ray hit (absent when idle or once it was destroyed).
  engine::Transform* grappledTarget() const { return grappledTransform.get(); }
  /// A swing has run and its end has not been processed yet.
  bool endPending() const { return wasGrappling; }
  /// The last swing was ended by the cancel input.
  bool endedByJump() const { return cancledByJump; }

  static void Reflect(engine::TypeBuilder<GrappleSystem>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void FindCamera();

  bool grapple = false;        // grapple input of this frame
  bool cancleGrapple = false;  // cancel input of this frame
  bool wasGrappling = false;   // a swing ran and its end is not processed yet
  bool cancledByJump = false;  // the last swing was cancelled by the cancel input
  engine::Ref<engine::Entity> grappleHelper;        // marker whose position is the grapple point
  engine::Vector3 originalRotation{0, 0, 0};        // the hero's Euler angles at creation
  engine::Ref<engine::Transform> grappledTransform;  // what the grapple ray hit
  engine::Vector3 originalCameraOffset{0, 0, 0};    // the follow camera's offset at creation
  bool cameraOffsetTaken = false;                   // originalCameraOffset holds the camera's value
  engine::Ref<engine::Camera> camera;
  engine::Ref<PlayerCamera> playerCamScript;
  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::CapsuleCollider> capCollider;
  engine::Ref<ThirdPersonUserControl> thirdPersonControls;
};

}  // namespace game
