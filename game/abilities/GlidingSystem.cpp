#include "game/abilities/GlidingSystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using namespace engine;

namespace {
constexpr int kCapsuleAlongY = 1;
constexpr int kCapsuleAlongZ = 2;
constexpr float kGlidingGravity = 1;  // × normal gravity while gliding
constexpr float kNormalGravity = 2;   // × normal gravity otherwise
constexpr float kInsideProbe = 0.05f;  // m, radius of the probe for static geometry around the ray's start
constexpr float kMaxLift = 2;          // m, highest top of that geometry the body is lifted onto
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
  bool groundBelow = Physics::Raycast(origin, Vector3::down, groundDetectionRange, detectableLayers);
  Animator* anim = animator.get();
  // A ray does not see the collider it starts in: inside a ground slab it finds nothing below,
  // which is not the open air.
  if (!groundBelow && !(anim && anim->GetBool("OnGround"))) groundBelow = LeaveStaticGeometry(origin);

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

bool GlidingSystem::LeaveStaticGeometry(const Vector3& origin) {
  Collider* inside = nullptr;
  for (Collider* c : Physics::OverlapSphere(origin, kInsideProbe, detectableLayers, QueryTriggerInteraction::Ignore)) {
    if (c->attachedRigidbody()) continue;  // bodies move; only the static city is ground to stand on
    if ((c->ClosestPoint(origin) - origin).sqrMagnitude() > 1e-8f) continue;  // touching, not inside
    inside = c;
    break;
  }
  if (!inside) return false;
  // Out through the top, where the solver's push may go down and out through the bottom of a
  // thin slab: the top is found from above the collider's box down to the ray's start.
  Rigidbody* body = rb.get();
  const Vector3 feet = transform().position();
  const Vector3 above{origin.x, inside->bounds().max().y + 0.1f, origin.z};
  RaycastHit hit;
  if (body && Physics::Raycast(above, Vector3::down, hit, above.y - origin.y, detectableLayers, QueryTriggerInteraction::Ignore) &&
      !hit.rigidbody && hit.point.y - feet.y <= kMaxLift) {
    body->SetPosition({feet.x, hit.point.y, feet.z});
    const Vector3 v = body->velocity();
    body->SetVelocity({v.x, std::max(v.y, 0.0f), v.z});
  }
  return true;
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
