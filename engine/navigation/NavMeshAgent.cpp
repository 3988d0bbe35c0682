#include "engine/navigation/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/DetailFocus.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/navigation/RecastFrame.h"

namespace engine {

namespace {
constexpr float kArrivedWithin = 0.01f;  // m: closer than this to the end reads as there
constexpr float kJumpDistanceSq = 1.0f;  // m²: a body this far from the agent has jumped, not walked
constexpr int kMaxStraight = 256;
constexpr float kLowerBoundMargin = 0.05f;  // m taken off the straight line for a safe lower bound

NavigationSystem* System() {
  World* w = World::TryCurrent();
  return w ? w->GetSystem<NavigationSystem>() : nullptr;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Pending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

int AvoidanceLevel(ObstacleAvoidanceType t) { return std::clamp(static_cast<int>(t) - 1, 0, 3); }
}  // namespace

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("autoBraking", &NavMeshAgent::autoBraking)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
      .field("areaMask", &NavMeshAgent::areaMask)
      .field("followBody", &NavMeshAgent::followBody)
      .field("updatePosition", &NavMeshAgent::updatePosition)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .field("isStopped", &NavMeshAgent::isStopped)
      .method("ResetPath", &NavMeshAgent::ResetPath);
}

void NavMeshAgent::OnEnable() { World::Current().GetOrAddSystem<NavigationSystem>().AddAgent(*this); }

void NavMeshAgent::OnDisable() {
  if (NavigationSystem* s = System()) s->RemoveAgent(*this);
  crowdIndex_ = -1;
}

Vector3 NavMeshAgent::BodyPosition() const { return transform().position() - Vector3::up * baseOffset; }

// ---- queries ----

bool NavMeshAgent::isOnNavMesh() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return false;
  return s->crowd()->getAgent(crowdIndex_)->state != DT_CROWDAGENT_STATE_INVALID;
}

bool NavMeshAgent::pathPending() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return false;
  return hasDestination_ && Pending(s->crowd()->getAgent(crowdIndex_)->targetState);
}

bool NavMeshAgent::hasPath() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return false;
  return hasDestination_ && s->crowd()->getAgent(crowdIndex_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  if (!hasPath()) return NavMeshPathStatus::PathInvalid;
  return System()->crowd()->getAgent(crowdIndex_)->partial ? NavMeshPathStatus::PathPartial
                                                           : NavMeshPathStatus::PathComplete;
}

Vector3 NavMeshAgent::destination() const { return hasDestination_ ? destination_ : BodyPosition(); }

float NavMeshAgent::CorridorLength() const {
  NavigationSystem* s = System();
  const dtCrowdAgent* ag = s->crowd()->getAgent(crowdIndex_);
  // The crowd's look-ahead corners already end the path when it is near: sum them.
  if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
    float sum = dtVdist(ag->npos, ag->cornerVerts);
    for (int i = 1; i < ag->ncorners; ++i) sum += dtVdist(ag->cornerVerts + (i - 1) * 3, ag->cornerVerts + i * 3);
    return sum;
  }
  // The same position, target and corridor on the same mesh give the same length.
  static_assert(sizeof(dtPolyRef) == sizeof(uint32_t));
  CorridorCache& c = corridorCache_;
  const uint64_t revision = s->mesh()->revision();
  const dtPolyRef* corridor = ag->corridor.getPath();
  const size_t count = static_cast<size_t>(std::max(ag->corridor.getPathCount(), 0));
  if (c.meshRevision == revision && std::memcmp(c.from, ag->npos, sizeof c.from) == 0 &&
      std::memcmp(c.target, ag->corridor.getTarget(), sizeof c.target) == 0 && c.path.size() == count &&
      (count == 0 || std::memcmp(c.path.data(), corridor, count * sizeof(dtPolyRef)) == 0))
    return c.length;
  float straight[kMaxStraight * 3];
  int n = 0;
  s->mesh()->query()->findStraightPath(ag->npos, ag->corridor.getTarget(), corridor, ag->corridor.getPathCount(), straight,
                                       nullptr, nullptr, &n, kMaxStraight, 0);
  float sum = 0;
  if (n == 0) {
    sum = dtVdist(ag->npos, ag->corridor.getTarget());
  } else {
    sum = dtVdist(ag->npos, straight);
    for (int i = 1; i < n; ++i) sum += dtVdist(straight + (i - 1) * 3, straight + i * 3);
  }
  c.meshRevision = revision;
  std::memcpy(c.from, ag->npos, sizeof c.from);
  std::memcpy(c.target, ag->corridor.getTarget(), sizeof c.target);
  c.path.resize(count);
  if (count > 0) std::memcpy(c.path.data(), corridor, count * sizeof(dtPolyRef));
  c.length = sum;
  return sum;
}

float NavMeshAgent::remainingDistance() const {
  NavigationSystem* s = System();
  if (!hasDestination_) return 0;
  if (crowdIndex_ < 0 || !s || !s->crowd()) return Mathf::Infinity;
  const dtCrowdAgent* ag = s->crowd()->getAgent(crowdIndex_);
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
    const float d = CorridorLength();
    return d < kArrivedWithin ? 0.0f : d;
  }
  if (Pending(ag->targetState)) {
    float dest[3];
    navframe::ToRecast(destination_, dest);
    return CorridorLength() + dtVdist(ag->corridor.getTarget(), dest);
  }
  return 0;
}

float NavMeshAgent::RemainingDistanceLowerBound() const {
  NavigationSystem* s = System();
  if (!hasDestination_) return 0;
  if (crowdIndex_ < 0 || !s || !s->crowd()) return Mathf::Infinity;
  const dtCrowdAgent* ag = s->crowd()->getAgent(crowdIndex_);
  const bool valid = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  if (!valid && !Pending(ag->targetState)) return 0;
  // The corridor's length runs from the agent through corners to the corridor's end, so it is at
  // least the straight line; the margin covers the end clamped onto its polygon and rounding.
  const float line = dtVdist(ag->npos, ag->corridor.getTarget());
  const float corridor = line - kLowerBoundMargin - line * 1e-3f;
  if (valid) return corridor > kArrivedWithin ? corridor : 0.0f;
  if (corridor <= 0) return 0;
  float dest[3];
  navframe::ToRecast(destination_, dest);
  return corridor + dtVdist(ag->corridor.getTarget(), dest);
}

bool NavMeshAgent::RemainingDistanceAbove(float distance) const {
  return RemainingDistanceLowerBound() > distance || remainingDistance() > distance;
}

NavMeshPath NavMeshAgent::path() const {
  NavMeshPath out;
  NavigationSystem* s = System();
  if (!hasPath()) return out;
  const dtCrowdAgent* ag = s->crowd()->getAgent(crowdIndex_);
  float straight[kMaxStraight * 3];
  int n = 0;
  s->mesh()->query()->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                       ag->corridor.getPathCount(), straight, nullptr, nullptr, &n, kMaxStraight, 0);
  for (int i = 0; i < n; ++i) out.corners.push_back(navframe::FromRecast(straight + i * 3));
  out.status = pathStatus();
  return out;
}

Vector3 NavMeshAgent::desiredVelocity() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return Vector3::zero;
  return navframe::DirectionFromRecast(s->crowd()->getAgent(crowdIndex_)->nvel);
}

Vector3 NavMeshAgent::velocity() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return Vector3::zero;
  return navframe::DirectionFromRecast(s->crowd()->getAgent(crowdIndex_)->vel);
}

Vector3 NavMeshAgent::nextPosition() const {
  NavigationSystem* s = System();
  if (crowdIndex_ < 0 || !s || !s->crowd()) return transform().position();
  return navframe::FromRecast(s->crowd()->getAgent(crowdIndex_)->npos) + Vector3::up * baseOffset;
}

// ---- operations ----

bool NavMeshAgent::SetDestination(Vector3 target) {
  NavigationSystem* s = System();
  if (!s || !Finite(target) || !isActiveAndEnabled() || !s->EnsurePlaced(*this)) return false;
  dtCrowd& crowd = *s->crowd();
  const dtCrowdAgent* ag = crowd.getAgent(crowdIndex_);
  const float reach = std::max(2.0f, radius * 4.0f);
  const float ext[3] = {reach, 2.0f, reach};
  float t[3], nearest[3];
  navframe::ToRecast(target, t);
  dtPolyRef ref = 0;
  s->mesh()->query()->findNearestPoly(t, ext, crowd.getFilter(ag->params.queryFilterType), &ref, nearest);
  if (!ref || !crowd.requestMoveTarget(crowdIndex_, ref, nearest)) return false;
  hasDestination_ = true;
  destination_ = navframe::FromRecast(nearest);
  return true;
}

void NavMeshAgent::ResetPath() {
  NavigationSystem* s = System();
  if (crowdIndex_ >= 0 && s && s->crowd()) s->crowd()->resetMoveTarget(crowdIndex_);
  hasDestination_ = false;
}

bool NavMeshAgent::Warp(Vector3 position) {
  NavigationSystem* s = System();
  if (!s || !s->mesh() || !s->crowd() || !Finite(position) || !isActiveAndEnabled()) return false;
  float p[3], nearest[3];
  navframe::ToRecast(position - Vector3::up * baseOffset, p);
  dtQueryFilter f;
  s->FillFilter(areaMask, f);
  dtPolyRef ref = 0;
  s->mesh()->query()->findNearestPoly(p, s->crowd()->getQueryHalfExtents(), &f, &ref, nearest);
  if (!ref) return false;
  if (!followBody) {
    transform().SetPosition(navframe::FromRecast(nearest) + Vector3::up * baseOffset);
  }
  if (!s->PlaceAgentAt(*this, nearest)) return false;
  if (!followBody) {
    written_ = transform().position();
    wrote_ = true;
  }
  return true;
}

void NavMeshAgent::SetNextPosition(Vector3 position) {
  NavigationSystem* s = System();
  if (!Finite(position) || !s || !s->EnsurePlaced(*this)) return;
  MoveSimulationTo(position - Vector3::up * baseOffset, true);
}

void NavMeshAgent::MoveSimulationTo(Vector3 position, bool replanOnJump) {
  NavigationSystem* s = System();
  dtCrowd& crowd = *s->crowd();
  dtCrowdAgent* ag = crowd.getEditableAgent(crowdIndex_);
  float p[3];
  navframe::ToRecast(position, p);
  if (dtVdistSqr(p, ag->npos) < 1e-10f) return;
  const dtQueryFilter* filter = crowd.getFilter(ag->params.queryFilterType);
  // Walk the simulated position over the surface to the body (it stays on the mesh).
  ag->corridor.movePosition(p, s->mesh()->query(), filter);
  dtVcopy(ag->npos, ag->corridor.getPos());
  if (dtVdist2DSqr(ag->npos, p) <= kJumpDistanceSq) return;
  // Far off: the body was teleported (or the walk was blocked); re-place when that gets closer.
  dtPolyRef ref = 0;
  float nearest[3];
  s->mesh()->query()->findNearestPoly(p, crowd.getQueryHalfExtents(), filter, &ref, nearest);
  if (!ref || dtVdist2DSqr(nearest, p) + 0.25f >= dtVdist2DSqr(ag->npos, p)) return;
  if (replanOnJump) {
    s->PlaceAgentAt(*this, nearest);
  } else {
    ag->corridor.reset(ref, nearest);
    dtVcopy(ag->npos, nearest);
    ag->boundary.reset();
  }
}

// ---- the frame ----

void NavMeshAgent::PreStep(float dt, float elapsed) {
  NavigationSystem* s = System();
  // Switching updatePosition on puts the simulation back at the transform.
  const bool resync = updatePosition && !lastUpdatePosition_;
  lastUpdatePosition_ = updatePosition;
  if (updatePosition) {
    const Vector3 now = transform().position();
    const bool movedByOthers = wrote_ && (now - written_).sqrMagnitude() > 1e-8f;
    if (followBody || resync || movedByOthers || !wrote_) MoveSimulationTo(BodyPosition(), true);
  }
  if (crowdIndex_ < 0) return;  // re-placement failed

  // Speed limit: stopped, holding at the destination, or braking to stop at the stopping distance.
  float maxSpeed = std::max(speed, 0.0f);
  if (isStopped) {
    maxSpeed = 0;
  } else if (hasDestination_) {
    // Far from the end the limit is the top speed whatever the exact length: the straight line
    // to the end says so without walking the corridor (at most 256 corners) every frame.
    const float lower = RemainingDistanceLowerBound();
    const float brakeAccel = std::max(acceleration, 0.0f);
    const bool farFromEnd = lower > stoppingDistance &&
                            (!autoBraking || !std::isfinite(lower) ||
                             std::sqrt(2.0f * brakeAccel * (lower - stoppingDistance)) >= maxSpeed);
    if (!farFromEnd) {
      const float rem = remainingDistance();
      if (rem <= stoppingDistance) maxSpeed = 0;
      else if (autoBraking && std::isfinite(rem))
        maxSpeed = std::min(maxSpeed, std::sqrt(2.0f * brakeAccel * (rem - stoppingDistance)));
    }
  }
  dtCrowdAgentParams params = s->crowd()->getAgent(crowdIndex_)->params;
  params.radius = std::clamp(radius, 0.05f, 5.0f);
  params.height = std::max(height, 0.1f);
  // The crowd limits the change of velocity to maxAcceleration * dt: an agent stepped after a
  // longer time may change it by as much as it would have over that time.
  params.maxAcceleration = std::max(acceleration, 0.0f) * (dt > 0 && elapsed > dt ? elapsed / dt : 1.0f);
  params.maxSpeed = maxSpeed;
  params.collisionQueryRange = params.radius * 12.0f;
  params.pathOptimizationRange = params.radius * 30.0f;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  // A far agent shortcuts its corridor (a ray along the mesh every step) only on its turns.
  const bool coarse = s->IsCoarse(navframe::FromRecast(s->crowd()->getAgent(crowdIndex_)->npos));
  if (coarse && !DetailFocus::OnTurn(DetailFocus::TurnKey(entity().instanceId()), s->farOptimizePeriod))
    params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
  // Held at speed 0 with a target, the crowd's avoidance can only answer a zero velocity (its
  // samples lie within the desired speed, 0, and the desired velocity is clamped to 0): skipped,
  // to the same result. Far from the detail foci the cheapest sampling does.
  const unsigned char targetState = s->crowd()->getAgent(crowdIndex_)->targetState;
  const bool heldStill = maxSpeed == 0 && targetState != DT_CROWDAGENT_TARGET_NONE &&
                         targetState != DT_CROWDAGENT_TARGET_VELOCITY;
  if (obstacleAvoidanceType != ObstacleAvoidanceType::NoObstacleAvoidance && !heldStill) {
    params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    params.obstacleAvoidanceType = static_cast<unsigned char>(coarse ? 0 : AvoidanceLevel(obstacleAvoidanceType));
  }
  params.queryFilterType = static_cast<unsigned char>(s->FilterSlot(areaMask));
  s->crowd()->updateAgentParameters(crowdIndex_, &params);
}

void NavMeshAgent::PostStep(float dt) {
  NavigationSystem* s = System();
  if (updatePosition) {
    if (followBody) {
      // The body is where the agent is: the crowd's own step is only its plan.
      MoveSimulationTo(BodyPosition(), false);
    } else {
      transform().SetPosition(nextPosition());
      written_ = transform().position();
      wrote_ = true;
    }
  }
  if (updateRotation) {
    const Vector3 v = navframe::DirectionFromRecast(s->crowd()->getAgent(crowdIndex_)->vel);
    if (v.x * v.x + v.z * v.z > 0.01f) {
      const float current = transform().eulerAngles().y;
      const float target = Mathf::Atan2(v.x, v.z) * Mathf::Rad2Deg;
      const float yaw = Mathf::MoveTowardsAngle(current, target, std::max(angularSpeed, 0.0f) * dt);
      transform().SetRotation(Quaternion::Euler(0, yaw, 0));
    }
  }
}

}  // namespace engine
