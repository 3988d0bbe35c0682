#include "game/abilities/WallCrawlingSystem.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "game/abilities/GlidingSystem.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/player/ThirdPersonUserControl.h"
#include "game/vehicles/PlayerCamera.h"

namespace game {

using namespace engine;

void WallCrawlingSystem::Reflect(TypeBuilder<WallCrawlingSystem>& t) {
  t.field("crawlSpeed", &WallCrawlingSystem::crawlSpeed)
      .field("wallDetectionRange", &WallCrawlingSystem::wallDetectionRange)
      .field("wallLayer", &WallCrawlingSystem::wallLayer)
      .field("crawlingCamOffset", &WallCrawlingSystem::crawlingCamOffset)
      // Working state, shown in the dump.
      .field("isCrawling", &WallCrawlingSystem::isCrawling)
      .field("wasCrawling", &WallCrawlingSystem::wasCrawling)
      .field("cancledWithJump", &WallCrawlingSystem::cancledWithJump)
      .field("move", &WallCrawlingSystem::move)
      .field("newPosition", &WallCrawlingSystem::newPosition);
}

void WallCrawlingSystem::Awake() { FindCompanions(); }

// Again before the first frame: companions listed after this component on the entity (gliding
// comes after it on the hero) do not exist yet when it is created.
void WallCrawlingSystem::Start() { FindCompanions(); }

void WallCrawlingSystem::FindCompanions() {
  if (!rb) rb = GetComponent<Rigidbody>();
  if (!thirdPersonControls) thirdPersonControls = GetComponent<ThirdPersonUserControl>();
  if (!thirdPersonCharacter) thirdPersonCharacter = GetComponent<ThirdPersonCharacter>();
  if (!animator) animator = GetComponent<Animator>();
  if (!gliding) gliding = GetComponent<GlidingSystem>();
  if (!capCollider) {
    capCollider = GetComponent<CapsuleCollider>();
    if (capCollider) colliderOriginalOffset = capCollider->center;
  }
  if (!playerCam) FindPlayerCamera();
}

void WallCrawlingSystem::FindPlayerCamera() {
  // By tag, like the input component: the camera exists while the scene is created even if it is
  // not enabled yet. A hero spawned before its camera finds it on first need instead.
  for (Entity* e : World::Current().FindGameObjectsWithTag("MainCamera")) {
    if (PlayerCamera* cam = e->GetComponent<PlayerCamera>()) {
      playerCam = cam;
      if (!camOffsetTaken) {
        originalCamOffset = cam->targetOffset;
        camOffsetTaken = true;
      }
      return;
    }
  }
}

void WallCrawlingSystem::SetCrawlInput(Vector3 _move, bool _cancle) {
  move = _move.normalized();
  cancleCrawl = _cancle;
}

void WallCrawlingSystem::SetCompanionsEnabled(bool enabled) {
  if (thirdPersonControls) thirdPersonControls->SetEnabled(enabled);
  if (thirdPersonCharacter) thirdPersonCharacter->SetEnabled(enabled);
  if (gliding) gliding->SetEnabled(enabled);
}

void WallCrawlingSystem::Update() {
  Animator* anim = animator.get();
  const bool glidingNow = anim && anim->GetBool("isGliding");
  const bool grappling = anim && anim->GetBool("grapple");
  const bool onGround = anim && anim->GetBool("OnGround");

  canCrawl = !glidingNow && !grappling && onGround;

  if (grappling && wasCrawling) {
    // A grapple fired from the wall ends the crawl at once and hands the body to the rope as it
    // is: the grapple has already turned the hero towards its target and moves it from here, so
    // there is no exit step (which would lead into the wall when the target is on it) and the
    // crawl is over in this frame, so the wall cannot take the body back while the rope pulls.
    RestoreOnFoot();
    isCrawling = false;
    cancledWithJump = false;
    wasCrawling = false;
  }

  if (canCrawl && move.magnitude() > 0) StartCrawling(false);

  Transform& tr = transform();
  if (isCrawling) {
    if (rb) rb->useGravity = false;
    SetCompanionsEnabled(false);

    wasCrawling = true;
    if (cancleCrawl) {
      isCrawling = false;
      cancledWithJump = true;
    }

    if (newPosition != Vector3::zero) {
      // Attaching: 70 % of the way each frame, snapped once close.
      const Vector3 p = Vector3::Lerp(tr.position(), newPosition, 0.7f);
      const Quaternion q = Quaternion::Lerp(tr.rotation(), newRotation, 0.7f);
      if (Vector3::Distance(p, newPosition) < 0.1f) {
        tr.SetPositionAndRotation(newPosition, newRotation);
        newPosition = Vector3::zero;
      } else {
        tr.SetPositionAndRotation(p, q);
      }
    }

    RaycastHit hit;
    if (Physics::Raycast(tr.position(), tr.forward(), hit, 2 * wallDetectionRange, wallLayer)) {
      tr.SetRotation(Quaternion::FromToRotation(Vector3::forward, -hit.normal));
    } else if (newPosition == Vector3::zero) {
      // The wall has ended (top edge): the exit in the next frame climbs over it. While an attach
      // is still on its way (the grapple's long ray found a wall farther than this ray reaches)
      // a miss means only that the wall is not reached yet.
      cancledWithJump = false;
      isCrawling = false;
    }

    // Turn the up axis towards the input in the wall plane: forward input climbs, right input
    // crawls to the hero's right, backward input heads down.
    smoothMove = Vector3::Lerp(smoothMove, move, 0.05f);
    if (smoothMove.magnitude() > 0) {
      const float angle = std::atan2(-smoothMove.x, smoothMove.z) * 57.29578f;
      tr.Rotate(Vector3::forward, angle - tr.eulerAngles().z, Transform::Space::Self);
    }

    // Hanging still without input; a moving body with it. Only the crawl moves the body: speed
    // left from the run-up (a wall met at an angle bounces the body back) would carry it off
    // the wall, as nothing else (gravity, the motor) acts on it here.
    if (Rigidbody* body = rb.get()) {
      body->isKinematic = move.magnitude() == 0;
      body->SetVelocity(Vector3::zero);
      body->SetAngularVelocity(Vector3::zero);
    }
    // Moved through the transform (picked up by the next physics step as a teleport), so the
    // attach and turn writes of this frame are kept.
    tr.SetPosition(tr.position() + tr.up() * (crawlSpeed * move.magnitude() * Time::deltaTime()));

    if (anim) {
      anim->SetFloat("Forward", move.magnitude());
      anim->SetBool("OnGround", true);
    }
    if (capCollider) capCollider->center = Vector3::zero;
    if (!playerCam) FindPlayerCamera();
    if (PlayerCamera* cam = playerCam.get()) cam->targetOffset = crawlingCamOffset;
  } else if (wasCrawling) {
    CancleCrawl();
  }

  if (anim) anim->SetBool("isCrawling", isCrawling);
}

void WallCrawlingSystem::OnAnimatorMove() {
  // On the wall the crawl owns the pose, so the animation's root motion (the run blending into
  // the crawl) is dropped. Off the wall the motor applies it; with the motor switched off (not by
  // the crawl) it is applied as the animator would without this override.
  if (isCrawling || wasCrawling) return;
  if (thirdPersonCharacter && thirdPersonCharacter->enabled()) return;
  Animator* anim = animator.get();
  if (!anim || !anim->applyRootMotion) return;
  Transform& tr = transform();
  tr.SetPosition(tr.position() + anim->deltaPosition());
  tr.SetRotation(anim->deltaRotation() * tr.rotation());
}

void WallCrawlingSystem::StartCrawling(bool _wasGappling) {
  if (isCrawling) return;
  Transform& tr = transform();
  const Vector3 origin = tr.position() + tr.up() * 1.0f - tr.forward() * 0.2f;
  const float range = _wasGappling ? wallDetectionRange * 100 : wallDetectionRange;
  RaycastHit hit;
  if (Physics::Raycast(origin, tr.forward(), hit, range, wallLayer)) {
    isCrawling = true;
    newPosition = hit.point - tr.forward() * 0.3f;
    newRotation = Quaternion::FromToRotation(Vector3::forward, -hit.normal);
  }
  move = Vector3::zero;
  const Vector3 e = tr.eulerAngles();
  tr.SetEulerAngles({e.x, e.y, 0});
}

void WallCrawlingSystem::RestoreOnFoot() {
  if (Rigidbody* body = rb.get()) {
    body->useGravity = true;
    body->isKinematic = false;
  }
  SetCompanionsEnabled(true);
  if (capCollider) capCollider->center = colliderOriginalOffset;
  if (PlayerCamera* cam = playerCam.get()) cam->targetOffset = originalCamOffset;
}

void WallCrawlingSystem::CancleCrawl() {
  RestoreOnFoot();

  Transform& tr = transform();
  tr.SetEulerAngles({0, tr.eulerAngles().y, 0});

  if (cancledWithJump) tr.SetPosition(tr.position() - tr.forward() * 1.0f);
  else tr.SetPosition(tr.position() + tr.up() * 0.5f + tr.forward() * 1.0f);

  wasCrawling = false;
}

}  // namespace game
