#include "game/player/ThirdPersonCharacter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/player/CameraShake.h"

namespace game {

using namespace engine;


void ThirdPersonCharacter::Reflect(TypeBuilder<ThirdPersonCharacter>& t) {
  t.field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed)
      .field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed)
      .field("jumpPower", &ThirdPersonCharacter::jumpPower)
      .field("m_JumpPower", &ThirdPersonCharacter::m_JumpPower)
      .field("m_GravityMultiplier", &ThirdPersonCharacter::m_GravityMultiplier)
      .field("m_RunCycleLegOffset", &ThirdPersonCharacter::m_RunCycleLegOffset)
      .field("m_MoveSpeedMultiplier", &ThirdPersonCharacter::m_MoveSpeedMultiplier)
      .field("m_AnimSpeedMultiplier", &ThirdPersonCharacter::m_AnimSpeedMultiplier)
      .field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance)
      .field("m_StepInterval", &ThirdPersonCharacter::m_StepInterval)
      .field("footsSoundActive", &ThirdPersonCharacter::footsSoundActive)
      .field("detailRadius", &ThirdPersonCharacter::detailRadius)
      .field("farHeadroomPeriod", &ThirdPersonCharacter::farHeadroomPeriod)
      .field("farGroundPeriod", &ThirdPersonCharacter::farGroundPeriod)
      .field("dormantRadius", &ThirdPersonCharacter::dormantRadius)
      .field("wakeRadius", &ThirdPersonCharacter::wakeRadius)
      .field("minAwakeTime", &ThirdPersonCharacter::minAwakeTime)
      .field("heavyWakeDistance", &ThirdPersonCharacter::heavyWakeDistance)
      .field("m_FootstepSounds", &ThirdPersonCharacter::m_FootstepSounds)
      .field("m_ForwardAmount", &ThirdPersonCharacter::m_ForwardAmount)
      .field("m_IsGrounded", &ThirdPersonCharacter::m_IsGrounded)
      .field("m_Crouching", &ThirdPersonCharacter::m_Crouching)
      .field("dormant", &ThirdPersonCharacter::dormant_);
}

void ThirdPersonCharacter::Start() {
  transform().DetachFromParent();
  m_AudioSource = GetComponent<AudioSource>();
  m_Animator = GetComponent<Animator>();
  m_Rigidbody = GetComponent<Rigidbody>();
  m_Capsule = GetComponent<CapsuleCollider>();
  if (m_Capsule) {
    m_CapsuleHeight = m_Capsule->height;
    m_CapsuleCenter = m_Capsule->center;
  }
  m_StepCycle = 0;
  m_NextStep = 0;
  if (m_Rigidbody) m_Rigidbody->constraints = RigidbodyConstraints::FreezeRotation;
  m_OrigGroundCheckDistance = m_GroundCheckDistance;
  m_VehicleLayer = LayerMask::NameToLayer("Vehicle");
}

void ThirdPersonCharacter::Move(Vector3 move, bool crouch, bool jump, bool isSprinting, bool updateRotation,
                                bool isWalking) {
  UpdateDormancy(guided_ && !crouch && !jump);
  guided_ = false;
  if (move.magnitude() > 1.0f) move = move.normalized();
  move = transform().InverseTransformDirection(move);
  if (dormant_) {
    // Kept on the mesh by the motor: on the ground, and the ground is flat.
    m_IsGrounded = true;
    m_GroundNormal = Vector3::up;
  } else {
    CheckGroundStatus();
  }
  move = Vector3::ProjectOnPlane(move, m_GroundNormal);
  m_TurnAmount = (move.x == 0 && move.z == 0) ? 0.0f : std::atan2(move.x, move.z);

  if (isSprinting) {
    m_ForwardAmount = 2;
    m_JumpPower = jumpPower;
    if (m_IsGrounded && m_Rigidbody) m_Rigidbody->SetVelocity(m_Rigidbody->velocity() + transform().forward() * 5.0f);
  } else {
    m_ForwardAmount = move.z;
    m_JumpPower = 0.8f * jumpPower;
  }

  if (updateRotation) ApplyExtraTurnRotation();

  if (m_IsGrounded || (m_Animator && m_Animator->GetBool("isCrawling"))) HandleGroundedMovement(crouch, jump);
  else HandleAirborneMovement();

  // A dormant walker neither crouches nor stands up under a ceiling: it is standing in the open
  // (it fell dormant standing, and a crouch wakes it).
  // ScaleCapsuleForCrouching has just made the headroom check whenever it leaves the character
  // standing, so PreventStandingInLowHeadroom would repeat the same sphere cast: one of the three
  // physics queries of every Move.
  if (!dormant_) ScaleCapsuleForCrouching(crouch);
  UpdateAnimator(move, isSprinting, updateRotation, isWalking);
}

// ---- dormancy ----

void ThirdPersonCharacter::GuideOnMesh(NavMeshAgent& agent) {
  guide_ = &agent;
  guided_ = true;
}

bool ThirdPersonCharacter::HeavyBodyNear() const {
  if (!m_Capsule || !m_Rigidbody) return false;
  Bounds box = m_Capsule->bounds();
  box.extents += Vector3::one * heavyWakeDistance;
  const float heavy = kHeavyBodyRatio * m_Rigidbody->mass;
  if (Physics::MayTouchDynamicBody(box, heavy, m_Rigidbody.get())) return true;
  if (m_VehicleLayer < 0) return false;
  // A dormant car is a kinematic body too, and two kinematic bodies never touch: a walker that
  // such a car is about to reach wakes, so that the car hits (and wakes and kills) a dynamic
  // body as it did. One passing by in its lane leaves it dormant (the list is empty, and so not
  // allocated, with no car in reach).
  const float radius = m_Capsule->radius;
  for (Collider* c : Physics::OverlapSphere(box.center, radius + heavyWakeDistance, LayerMask(1u << m_VehicleLayer),
                                            QueryTriggerInteraction::Ignore)) {
    const Rigidbody* car = c->attachedRigidbody();
    if (!car || !car->isKinematic || car->mass < heavy) continue;
    Vector3 d = box.center - c->ClosestPoint(box.center);
    d.y = 0;
    const float distance = d.magnitude();
    const float gap = distance - radius;
    if (gap <= kCarContactGap || distance < 1e-4f) return true;
    const Vector3 rel = car->velocity() - m_Rigidbody->velocity();
    if (Vector3::Dot(Vector3{rel.x, 0, rel.z}, d / distance) * kCarLookAhead >= gap) return true;
  }
  return false;
}

bool ThirdPersonCharacter::CanBeDormant() const {
  const Rigidbody* rb = m_Rigidbody.get();
  const NavMeshAgent* agent = guide_.get();
  if (!rb || !m_Capsule || !m_Animator || !agent || !rb->registered() || !agent->isActiveAndEnabled() || !agent->isOnNavMesh())
    return false;
  if (!m_IsGrounded || m_Crouching || m_Animator->GetBool("isCrawling")) return false;
  return true;
}

void ThirdPersonCharacter::UpdateDormancy(bool plain) {
  if (dormant_) {
    // Someone else made the body dynamic again (or took it out of the simulation): awake.
    if (!m_Rigidbody || !m_Rigidbody->isKinematic || !m_Rigidbody->registered()) {
      dormant_ = false;
      awakeSince_ = static_cast<float>(Time::time());
      return;
    }
    // The focus and heavy bodies are watched every frame by OnAnimatorMove (KeepDormant).
    if (!plain || !CanBeDormant()) Wake();
    return;
  }
  if (!plain || DetailFocus::Count() == 0) return;
  if (static_cast<float>(Time::time()) - awakeSince_ < minAwakeTime) return;
  if (DetailFocus::Near(transform().position(), dormantRadius) || !CanBeDormant()) return;
  Rigidbody* rb = m_Rigidbody.get();
  // A body someone else made kinematic is theirs; one falling or rising is not walking.
  if (rb->isKinematic || std::fabs(rb->velocity().y) > kDormantMaxVerticalSpeed) return;
  if (HeavyBodyNear()) return;
  meshOffset_ = std::clamp(rb->position().y - guide_->nextPosition().y, -kMaxMeshOffset, kMaxMeshOffset);
  const Vector3 v = rb->velocity();
  dormantVelocity_ = {v.x, 0, v.z};
  stepsSinceVelocity_ = 0;
  rb->isKinematic = true;
  dormant_ = true;
}

void ThirdPersonCharacter::KeepDormant() {
  if (!m_Rigidbody || !m_Rigidbody->isKinematic || !m_Rigidbody->registered()) {
    dormant_ = false;
    awakeSince_ = static_cast<float>(Time::time());
    return;
  }
  if (DetailFocus::Near(transform().position(), wakeRadius) || HeavyBodyNear()) Wake();
}

void ThirdPersonCharacter::Wake() {
  if (!dormant_) return;
  dormant_ = false;
  awakeSince_ = static_cast<float>(Time::time());
  Rigidbody* rb = m_Rigidbody.get();
  if (!rb) return;
  // The mesh's height is the walking surface's within a voxel: the body is put on the ground
  // under it, so that it neither drops nor is pushed up once dynamic. The body keeps the
  // velocity of its last kinematic step (the walking velocity): a teleport does not change it.
  if (rb->registered()) {
    const Vector3 p = rb->position();
    RaycastHit hit;
    if (Physics::Raycast(p + Vector3::up * kWakeProbe, Vector3::down, hit, 2 * kWakeProbe, Physics::DefaultRaycastLayers,
                         QueryTriggerInteraction::Ignore, rb) &&
        hit.normal.y >= kMinWalkableNormalY && std::fabs(hit.point.y - p.y) > 1e-4f)
      rb->SetPosition({p.x, hit.point.y, p.z});
  }
  rb->isKinematic = false;
}

void ThirdPersonCharacter::OnDisable() { Wake(); }

void ThirdPersonCharacter::FixedUpdate() {
  if (!dormant_) return;
  Rigidbody* rb = m_Rigidbody.get();
  const NavMeshAgent* agent = guide_.get();
  if (!rb || !agent) return;
  const float dt = Time::fixedDeltaTime();
  // A dynamic walker's root-motion velocity is set once a frame; over the steps until the next
  // set the ground's friction takes mu·g·dt off it each step (Coulomb friction under the
  // walker's weight). The same here, so that far walkers keep the pace of near ones.
  ++stepsSinceVelocity_;
  const float speed = dormantVelocity_.magnitude();
  const float mu = 0.5f * ((m_Capsule ? m_Capsule->friction : kDefaultFriction) + m_GroundFriction);
  const float g = std::fabs(Physics::gravity().y);
  const float left = std::max(0.0f, speed - static_cast<float>(stepsSinceVelocity_) * mu * g * dt);
  const Vector3 step = speed > 0 ? dormantVelocity_ * (left / speed * dt) : Vector3::zero;
  Vector3 p = rb->position() + step;
  // The mesh point is where the crowd put the agent at the body this frame; its height changes
  // by no more than a walker climbs (so the body's kinematic velocity stays a walking one).
  const float target = agent->nextPosition().y + meshOffset_;
  const float climb = kDormantClimbSpeed * dt;
  p.y = std::clamp(target, p.y - climb, p.y + climb);
  rb->MovePosition(p);
}

void ThirdPersonCharacter::CheckGroundStatus() {
  // On the ground, far away, off its turn: still on the same ground.
  if (m_IsGrounded && farGroundPeriod > 1 && !DetailFocus::Near(transform().position(), detailRadius) &&
      !DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), farGroundPeriod))
    return;
  RaycastHit hit;
  const Vector3 origin = transform().position() + Vector3::up * 0.1f;
  // The ray starts inside the character's own capsule, which it never reports: left out.
  if (Physics::Raycast(origin, Vector3::down, hit, m_GroundCheckDistance, Physics::DefaultRaycastLayers,
                       QueryTriggerInteraction::UseGlobal, m_Rigidbody.get())) {
    // The hero's hard landings shake the camera a little (pedestrians share this motor).
    if (!m_IsGrounded && m_Rigidbody && entity().CompareTag("Player")) CameraShake::HardLanding(-m_Rigidbody->velocity().y);
    // A ray that grazes a steep face (a kerb's rounded edge, the seam of two boxes) is not ground
    // to walk along: projecting the move onto a near-vertical plane leaves almost no forward
    // amount, and the character turns on the spot for good. Such hits keep the flat normal.
    m_GroundNormal = hit.normal.y >= kMinWalkableNormalY ? hit.normal : Vector3::up;
    m_GroundFriction = hit.collider ? hit.collider->friction : kDefaultFriction;
    m_IsGrounded = true;
    if (m_Animator) m_Animator->applyRootMotion = true;
  } else {
    m_IsGrounded = false;
    m_GroundNormal = Vector3::up;
    if (m_Animator) m_Animator->applyRootMotion = false;
  }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
  const float turnSpeed = Mathf::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
  transform().Rotate(Vector3{0, m_TurnAmount * turnSpeed * Time::deltaTime(), 0});
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
  if (!jump || crouch || !m_Animator || !m_Rigidbody) return;
  if (!m_Animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded")) return;
  const Vector3 v = m_Rigidbody->velocity();
  m_Rigidbody->SetVelocity(Vector3{v.x, m_JumpPower, v.z} + transform().forward() * m_ForwardAmount);
  m_IsGrounded = false;
  m_Animator->applyRootMotion = true;
  m_GroundCheckDistance = 0.1f;
}

void ThirdPersonCharacter::HandleAirborneMovement() {
  if (!m_Rigidbody) return;
  // Continuous and independent of the body's mass, so the total gravity is m_GravityMultiplier
  // times normal gravity for a character of any mass.
  const Vector3 extraGravity = Physics::gravity() * m_GravityMultiplier - Physics::gravity();
  m_Rigidbody->AddForce(extraGravity, ForceMode::Acceleration);
  // Rising means a real upward speed: a body resting after a hard landing reads a hair above
  // zero (the solver's leftover), and the short ray would then never find the ground again.
  constexpr float kRisingSpeed = 0.05f;  // m/s
  m_GroundCheckDistance = m_Rigidbody->velocity().y < kRisingSpeed ? m_OrigGroundCheckDistance : 0.01f;
}

bool ThirdPersonCharacter::HeadroomBlocked() const {
  if (!m_Capsule || !m_Rigidbody) return false;
  const float r = m_Capsule->radius * k_Half;
  const Ray ray{m_Rigidbody->position() + Vector3::up * r, Vector3::up};
  RaycastHit hit;
  // The sphere starts inside the character's own capsule, which it can never report: leaving the
  // body out spares the sweep its penetration solve.
  return Physics::SphereCast(ray.origin, r, ray.direction, hit, m_CapsuleHeight - r, Physics::AllLayers,
                             QueryTriggerInteraction::Ignore, m_Rigidbody.get());
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
  if (!m_Capsule) return;
  if (m_IsGrounded && crouch) {
    if (m_Crouching) return;
    m_Capsule->height = m_Capsule->height / 2.0f;
    m_Capsule->center = m_Capsule->center / 2.0f;
    m_Crouching = true;
  } else {
    // Standing with a clear last sweep, far away, off its turn: still clear.
    const bool skip = !m_Crouching && farHeadroomPeriod > 1 &&
                      !DetailFocus::Near(transform().position(), detailRadius) &&
                      !DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), farHeadroomPeriod);
    if (!skip && HeadroomBlocked()) {
      m_Crouching = true;
      return;
    }
    if (m_Capsule->height != m_CapsuleHeight || m_Capsule->center != m_CapsuleCenter) {
      m_Capsule->height = m_CapsuleHeight;
      m_Capsule->center = m_CapsuleCenter;
    }
    m_Crouching = false;
  }
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
  if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacter::UpdateAnimator(const Vector3& move, bool isSprinting, bool updateRotation, bool isWalking) {
  if (!m_Animator) return;
  const float dt = Time::deltaTime();
  m_Animator->SetFloat("Forward", isWalking ? m_ForwardAmount / 2.0f : m_ForwardAmount, 0.1f, dt);
  if (updateRotation) m_Animator->SetFloat("Turn", m_TurnAmount, 0.1f, dt);
  m_Animator->SetBool("Crouch", m_Crouching);
  m_Animator->SetBool("OnGround", m_IsGrounded);
  m_Animator->SetBool("isSprinting", isSprinting);
  if (!m_IsGrounded) {
    if (m_Rigidbody) m_Animator->SetFloat("Jump", m_Rigidbody->velocity().y);
    m_Animator->SetInteger("flip", Random::Range(0, 3));
  }
  const float t = m_Animator->GetCurrentAnimatorStateInfo(0).normalizedTime + m_RunCycleLegOffset;
  const float runCycle = t - std::floor(t);
  const float jumpLeg = (runCycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
  if (m_IsGrounded) m_Animator->SetFloat("JumpLeg", jumpLeg);
  if (!m_Crouching) ProgressStepCycle(move.magnitude());
  m_Animator->speed = (m_IsGrounded && move.magnitude() > 0) ? m_AnimSpeedMultiplier : 1.0f;
}

void ThirdPersonCharacter::ProgressStepCycle(float speed) {
  if (m_Rigidbody && m_Rigidbody->velocity().sqrMagnitude() > 0) m_StepCycle += speed * Time::fixedDeltaTime();
  if (!(m_StepCycle > m_NextStep)) return;
  m_NextStep = m_StepCycle + m_StepInterval;
  if (footsSoundActive) PlayFootStepAudio();
}

void ThirdPersonCharacter::PlayFootStepAudio() {
  if (!m_IsGrounded || !m_AudioSource) return;
  const int count = static_cast<int>(m_FootstepSounds.size());
  // With fewer than two clips there is nothing to alternate: one clip plays every step.
  if (count == 0) return;
  if (count == 1) {
    m_AudioSource->clip = m_FootstepSounds[0];
    m_AudioSource->PlayOneShot(m_FootstepSounds[0]);
    return;
  }
  const int n = Random::Range(1, count - 1);
  m_AudioSource->clip = m_FootstepSounds[static_cast<size_t>(n)];
  m_AudioSource->PlayOneShot(m_AudioSource->clip);
  std::swap(m_FootstepSounds[static_cast<size_t>(n)], m_FootstepSounds[0]);
}

void ThirdPersonCharacter::OnAnimatorMove() {
  const float dt = Time::deltaTime();
  if (!m_IsGrounded || !(dt > 0) || !m_Animator || !m_Rigidbody) return;
  // Every frame, with or without a Move (a wanderer waiting for its path gets none).
  if (dormant_) KeepDormant();
  Vector3 v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
  v.y = dormant_ ? 0.0f : m_Rigidbody->velocity().y;
  // A walker still dormant has just found no heavy body within heavyWakeDistance, which holds
  // the whole box the stop's sweep looks into.
  if (!dormant_) StopAtHeavyBody(v);
  if (dormant_) {
    // The physics steps move the dormant body by it (FixedUpdate).
    dormantVelocity_ = {v.x, 0, v.z};
    stepsSinceVelocity_ = 0;
    return;
  }
  m_Rigidbody->SetVelocity(v);
}

void ThirdPersonCharacter::StopAtHeavyBody(Vector3& v) const {
  // Root motion sets the velocity whatever the capsule touches, so the solver would let a 70 kg
  // walker push a car without limit. A small sphere in the capsule's middle (clear of a body the
  // capsule already touches) looks ahead along the walk; the part of the walk into a much
  // heavier dynamic body is dropped, so the walker stops at it or slides along its side.
  const Vector3 flat{v.x, 0, v.z};
  const float speed = flat.magnitude();
  if (speed < 1e-3f || !m_Capsule) return;
  const float r = m_Capsule->radius * k_Half;
  const Vector3 origin = transform().TransformPoint(m_Capsule->center);
  const Vector3 dir = flat / speed;
  RaycastHit hit;
  const float reach = m_Capsule->radius - r + 0.05f + speed * Time::fixedDeltaTime();
  // The sweep starts inside the walker's own capsule (and near the static city): each object it
  // starts in costs a penetration solve. Only a heavy dynamic body can change the walk, so the
  // sweep runs only when one is near the swept box; otherwise its closest hit is something else,
  // and nothing changes either way.
  const float heavy = kHeavyBodyRatio * (m_Rigidbody ? m_Rigidbody->mass : 0.0f);
  Bounds swept(origin, Vector3::zero);
  swept.Encapsulate(origin + dir * reach);
  swept.extents += Vector3::one * (r + 0.1f);
  if (!Physics::MayTouchDynamicBody(swept, heavy, m_Rigidbody.get())) return;
  if (!Physics::SphereCast(origin, r, dir, hit, reach, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore,
                          m_Rigidbody.get()))
    return;
  const Rigidbody* other = hit.rigidbody;
  if (!other || other == m_Rigidbody.get() || other->isKinematic || other->mass < kHeavyBodyRatio * m_Rigidbody->mass)
    return;
  Vector3 n{hit.normal.x, 0, hit.normal.z};
  if (n.sqrMagnitude() < 1e-6f) return;
  n = n.normalized();
  const float into = Vector3::Dot(flat, n);
  if (into < 0) {
    v.x -= into * n.x;
    v.z -= into * n.z;
  }
}

}  // namespace game
