#include "game/npc/AIAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DetailFocus.h"
#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/TaggedPlayer.h"
#include "game/player/ThirdPersonCharacter.h"

namespace game {

using namespace engine;


void AIAgent::Reflect(TypeBuilder<AIAgent>& t) {
  t.field("rayLength", &AIAgent::rayLength)
      .field("maxAngle", &AIAgent::maxAngle)
      .field("detectableLayers", &AIAgent::detectableLayers)
      .field("turnSpeed", &AIAgent::turnSpeed)
      .field("moveDir", &AIAgent::moveDir)
      .field("leftSideRayHit", &AIAgent::leftSideRayHit)
      .field("rightSideRayHit", &AIAgent::rightSideRayHit)
      .field("frontRayHit", &AIAgent::frontRayHit)
      .field("player", &AIAgent::player)
      .field("detailRadius", &AIAgent::detailRadius)
      .field("farRayPeriod", &AIAgent::farRayPeriod);
}

void AIAgent::Start() {
  if (!player)
    if (Transform* p = TaggedPlayer::FindTransform()) player = p;
  character = GetComponent<ThirdPersonCharacter>();
  aiBehaviour = GetComponent<AIBehaviour>();
}

Vector3 AIAgent::DirectionFormAngle(float _angle) const {
  const float y = (transform().eulerAngles().y + _angle) * 0.017453292f;
  return Vector3{std::sin(y), 0, std::cos(y)}.normalized();
}

// The vehicle exit parents the character to the seat before it switches the character's
// components off, so the root seen here is the vehicle.
void AIAgent::OnDisable() {
  Transform* root = transform().root();
  seatedIn_ = root != &transform() && root->entity().GetComponent<Rigidbody>() ? root : nullptr;
  leaving_.Reset();
}

void AIAgent::OnEnable() {
  Transform* vehicle = seatedIn_.get();
  seatedIn_.Reset();
  if (!vehicle || transform().root() == vehicle) return;
  leaving_ = vehicle;
  leaveTimeLeft_ = kLeaveTime;
}

bool AIAgent::Cast(float angle, float length) const {
  const Vector3 origin = transform().position() + Vector3::up * kRayHeight;
  const Transform* ignore = leaving_.get();
  if (!ignore) return Physics::Raycast(origin, DirectionFormAngle(angle), length, detectableLayers);
  for (const RaycastHit& h : Physics::RaycastAll(origin, DirectionFormAngle(angle), length, detectableLayers))
    if (h.collider && h.collider->transform().root() != ignore) return true;
  return false;
}

float AIAgent::GapToLeavingVehicle() const {
  const Transform* vehicle = leaving_.get();
  if (!vehicle) return Mathf::Infinity;
  const Vector3 origin = transform().position() + Vector3::up * kRayHeight;
  Vector3 toward = vehicle->position() - transform().position();
  toward.y = 0;
  if (toward.sqrMagnitude() < 1e-6f) return 0;
  float gap = Mathf::Infinity;
  for (const RaycastHit& h : Physics::RaycastAll(origin, toward.normalized(), toward.magnitude(), detectableLayers))
    if (h.collider && h.collider->transform().root() == vehicle) gap = std::min(gap, h.distance);
  return gap;
}

// An armed chaser stops at gun range. One with bare hands has to come within punching range,
// so it closes in to half of it (about where the two bodies touch).
float AIAgent::StopDistance() const {
  const AIBehaviour* b = aiBehaviour.get();
  if (!b) return 0;
  if (b->agentBehaviour != AgentBehaviour::Aggressive || b->armed()) return b->minDistanceForWeaponAttack;
  return std::min(b->minDistanceForWeaponAttack, b->minDistanceForMeleeAttack * 0.5f);
}

void AIAgent::Update() {
  // 0. Stepping away from the vehicle just left, until the side rays no longer reach it.
  if (leaving_) {
    leaveTimeLeft_ -= Time::deltaTime();
    if (leaveTimeLeft_ <= 0 || GapToLeavingVehicle() >= rayLength) leaving_.Reset();
  }

  // 1. The ray fan; a side's inner ray is cast only when its outer ray is clear. A far agent
  // whose last fan was clear keeps that result on the frames between its turns.
  const bool clear = !frontRayHit && !leftSideRayHit && !rightSideRayHit;
  if (!clear || leaving_ || DetailFocus::Near(transform().position(), detailRadius) ||
      DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), farRayPeriod)) {
    frontRayHit = Cast(0, rayLength * kFrontRayFactor);
    rightSideRayHit = Cast(maxAngle, rayLength) || Cast(maxAngle * 0.5f, rayLength);
    leftSideRayHit = Cast(-maxAngle, rayLength) || Cast(-maxAngle * 0.5f, rayLength);
  }

  // 2. Turn away from what was hit (adding to the yaw turns right).
  const float t = turnSpeed * Time::deltaTime();
  float turn = 0;
  if (frontRayHit) {
    if (!leftSideRayHit) turn = -t;
    else if (!rightSideRayHit) turn = t;
  } else if (leftSideRayHit) {
    turn = t;
  } else if (rightSideRayHit) {
    turn = -t;
  }
  const bool updateRotation = !frontRayHit && !leftSideRayHit && !rightSideRayHit;
  if (turn != 0) transform().SetEulerAngles(transform().eulerAngles() + Vector3{0, turn, 0});

  // 3. Where to go.
  Transform* p = player.get();
  ThirdPersonCharacter* motor = character.get();
  if (!p || !motor) return;
  const Vector3 d = p->position() - transform().position();
  const AIBehaviour* b = aiBehaviour.get();
  const bool hostile = b && (b->agentCurrentState == AgentState::RunTowards || b->agentCurrentState == AgentState::Insane);
  bool chasing = hostile;
  if (b && b->agentBehaviour == AgentBehaviour::Aggressive && hostile) {
    moveDir = d;
  } else {
    // The long away vector never falls under the stop distance below.
    moveDir = d * -kAwayFactor;
    if (b && b->agentBehaviour == AgentBehaviour::Aggressive) chasing = false;
  }
  if (const Transform* vehicle = leaving_.get()) {
    Vector3 away = transform().position() - vehicle->position();
    away.y = 0;
    moveDir = (away.sqrMagnitude() > 1e-6f ? away.normalized() : -transform().forward()) * kAwayFactor;
  }

  // 4. Hand it to the motor, or stand when a chaser is close enough.
  if (moveDir.magnitude() > StopDistance()) {
    motor->Move(moveDir.normalized(), false, false, false, updateRotation, !chasing);
  } else {
    motor->Move(Vector3::zero, false, false, false, false, false);
  }
}

}  // namespace game
