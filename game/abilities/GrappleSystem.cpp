#include "game/abilities/GrappleSystem.h"

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/abilities/WallCrawlingSystem.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/vehicles/PlayerCamera.h"

namespace game {

using namespace engine;

namespace {
constexpr int kCapsuleAlongY = 1;
constexpr int kCapsuleAlongZ = 2;
}  // namespace

void GrappleSystem::Reflect(TypeBuilder<GrappleSystem>& t) {
  t.field("isGrappling", &GrappleSystem::isGrappling)
      .field("ropeStartPoint", &GrappleSystem::ropeStartPoint)
      .field("grappleMoveSpeed", &GrappleSystem::grappleMoveSpeed)
      .field("grappleRange", &GrappleSystem::grappleRange)
      .field("detectableLayers", &GrappleSystem::detectableLayers)
      .field("grappleCameraOffset", &GrappleSystem::grappleCameraOffset)
      .field("grapple", &GrappleSystem::grapple)
      .field("cancleGrapple", &GrappleSystem::cancleGrapple)
      .field("wasGrappling", &GrappleSystem::wasGrappling)
      .field("cancledByJump", &GrappleSystem::cancledByJump)
      .method("CancleGrapple", &GrappleSystem::CancleGrapple);
}

void GrappleSystem::Awake() {
  grappleHelper = World::Current().CreateEntity("Grapple Helper");
  rb = GetComponent<Rigidbody>();
  animator = GetComponent<Animator>();
  capCollider = GetComponent<CapsuleCollider>();
  thirdPersonControls = GetComponent<ThirdPersonUserControl>();
  originalRotation = transform().eulerAngles();
  if (!ropeStartPoint && animator) ropeStartPoint = animator->GetBoneTransform(HumanBodyBones::RightIndexIntermediate);
}

// The camera is looked up before the first frame rather than at creation: the hero may be
// created before the camera in its scene.
void GrappleSystem::Start() { FindCamera(); }

void GrappleSystem::OnDestroy() {
  // The marker belongs to this component; a scene unload takes it anyway.
  if (Entity* helper = grappleHelper.get()) World::Current().Destroy(helper);
}

void GrappleSystem::FindCamera() {
  // The main camera may be created after the hero, or again after a scene change: look again
  // while it is missing. The offset found the first time is the one restored after a swing.
  if (!camera) camera = Camera::main();
  if (!playerCamScript && camera) {
    playerCamScript = camera->GetComponent<PlayerCamera>();
    if (playerCamScript && !cameraOffsetTaken) {
      originalCameraOffset = playerCamScript->targetOffset;
      cameraOffsetTaken = true;
    }
  }
}

void GrappleSystem::SetGrappleInput(bool _grapple, bool _cancle) {
  grapple = _grapple;
  cancleGrapple = _cancle;
}

Vector3 GrappleSystem::GetGrapplePoint() const {
  const Entity* helper = grappleHelper.get();
  return helper ? helper->transform().position() : transform().position();
}

void GrappleSystem::Update() {
  FindCamera();
  if (!ropeStartPoint && animator) ropeStartPoint = animator->GetBoneTransform(HumanBodyBones::RightIndexIntermediate);
  if (grapple) {
    grapple = false;  // one press is one shot, also when no new input arrives next frame
    if (isGrappling) {
      isGrappling = false;  // a second press during a swing lets the rope go
    } else if (Camera* cam = camera.get()) {
      const Transform& ct = cam->transform();
      RaycastHit hit;
      if (Physics::Raycast(ct.position(), ct.forward(), hit, grappleRange, detectableLayers)) {
        isGrappling = true;
        grappledTransform = hit.transform;
        if (Entity* helper = grappleHelper.get()) helper->transform().SetPosition(hit.point);
        // Full rotation: the hero's forward axis points at the grapple point, pitch included.
        const Vector3 to = hit.point - transform().position();
        if (to.sqrMagnitude() > 1e-8f) transform().SetRotation(Quaternion::LookRotation(to));
      }
    }
  }
  if (animator) animator->SetBool("grapple", isGrappling);
}

void GrappleSystem::FixedUpdate() {
  if (isGrappling) {
    wasGrappling = true;
    if (animator) animator->SetBool("OnGround", false);
    if (cancleGrapple) {
      isGrappling = false;
      cancledByJump = true;
    }
    MoveTowards(GetGrapplePoint(), grappleMoveSpeed);
    if (rb) rb->isKinematic = true;
    if (capCollider) capCollider->direction = kCapsuleAlongZ;  // the body lies along its forward axis
    if (playerCamScript) playerCamScript->targetOffset = grappleCameraOffset;
    if (thirdPersonControls) thirdPersonControls->SetEnabled(false);
  } else if (wasGrappling) {
    CancleGrapple();
    // A target destroyed during the swing (a despawned car, a removed body) reads as absent and
    // so never counts as a wall.
    Transform* target = grappledTransform.get();
    const int impact = LayerMask::NameToLayer("Impact");
    if (!cancledByJump && target && impact >= 0 && target->entity().layer() == impact)
      if (WallCrawlingSystem* crawl = GetComponent<WallCrawlingSystem>()) crawl->StartCrawling(true);
    grappledTransform.Reset();
  }
}

void GrappleSystem::MoveTowards(Vector3 _point, float _speed) {
  const Vector3 position = transform().position();
  const float remaining = Vector3::Distance(position, _point);
  const Vector3 next = position + (_point - position).normalized() * _speed;
  transform().SetPosition(next);
  // Arrived within the arrival distance, or this step reached or passed the point (a step longer
  // than twice the arrival distance could otherwise jump back and forth across it for ever).
  if (Vector3::Distance(next, _point) < kArriveDistance || remaining <= _speed) {
    isGrappling = false;
    cancledByJump = false;
  }
}

void GrappleSystem::CancleGrapple() {
  if (playerCamScript) playerCamScript->targetOffset = originalCameraOffset;
  if (thirdPersonControls) thirdPersonControls->SetEnabled(true);
  if (rb) rb->isKinematic = false;
  // Back to the pitch and roll the hero had at creation, keeping the heading.
  const Vector3 e = transform().eulerAngles();
  transform().SetEulerAngles({originalRotation.x, e.y, originalRotation.z});
  if (capCollider) capCollider->direction = kCapsuleAlongY;
  wasGrappling = false;
}

}  // namespace game
