#include "game/abilities/GlidingSystem.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using namespace engine;

namespace {
constexpr int kCapsuleAlongY = 1;
constexpr int kCapsuleAlongZ = 2;
constexpr float kGlidingGravity = 1;  // × normal gravity while gliding
constexpr float kNormalGravity = 2;   // × normal gravity otherwise
}  // namespace

void GlidingSystem::Reflect(TypeBuilder<GlidingSystem>& t) {
  t.field("isGliding", &GlidingSystem::isGliding)
      .field("glidingForwardSpeed", &GlidingSystem::glidingForwardSpeed)
      .field("glidingDownwardForce", &GlidingSystem::glidingDownwardForce)
      .field("groundDetectionRange", &GlidingSystem::groundDetectionRange)
      .field("detectableLayers", &GlidingSystem::detectableLayers);
}

void GlidingSystem::Awake() {
  animator = GetComponent<Animator>();
  rb = GetComponent<Rigidbody>();
  capCollider = GetComponent<CapsuleCollider>();
  thirdPersonCharacter = GetComponent<ThirdPersonCharacter>();
}

void GlidingSystem::SetGlideInput(bool _isGliding) { isGliding = _isGliding; }

void GlidingSystem::FixedUpdate() {
  const Vector3 origin = transform().position() + Vector3::up * 0.5f;
  const bool groundBelow = Physics::Raycast(origin, Vector3::down, groundDetectionRange, detectableLayers);
  Animator* anim = animator.get();

  if (anim && anim->GetBool("OnGround")) {
    isGliding = false;
  } else if (groundBelow || (anim && anim->GetBool("grapple"))) {
    isGliding = false;
  } else if (isGliding && anim && anim->GetCurrentAnimatorStateInfo(0).IsName("Glide") && rb) {
    // Flies forward by a position move, not a force; the sink speed is set outright every step.
    const float dt = Time::deltaTime();
    rb->MovePosition(rb->position() + transform().forward() * glidingForwardSpeed * dt);
    // The step adds this step's gravity to the velocity before it moves the body: start from
    // that much less so that the body sinks at exactly the glide rate.
    const Vector3 v = rb->velocity();
    const float gravityThisStep = rb->useGravity ? Physics::gravity().y * kGlidingGravity * dt : 0.0f;
    rb->SetVelocity({v.x, -glidingDownwardForce - gravityThisStep, v.z});
  }

  if (capCollider) capCollider->direction = isGliding ? kCapsuleAlongZ : kCapsuleAlongY;
  if (thirdPersonCharacter) thirdPersonCharacter->m_GravityMultiplier = isGliding ? kGlidingGravity : kNormalGravity;
  glidingNow = isGliding;
  if (anim) anim->SetBool("isGliding", isGliding);
}

void GlidingSystem::OnDisable() {
  // Switched off (on a wall, in a vehicle): a glide in progress ends instead of leaving the
  // body lying flat, the low gravity and the glide animation behind.
  if (!isGliding && !glidingNow) return;
  isGliding = false;
  glidingNow = false;
  if (capCollider) capCollider->direction = kCapsuleAlongY;
  if (thirdPersonCharacter) thirdPersonCharacter->m_GravityMultiplier = kNormalGravity;
  if (Animator* anim = animator.get()) anim->SetBool("isGliding", false);
}

}  // namespace game
