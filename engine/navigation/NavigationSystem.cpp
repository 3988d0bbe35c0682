/*
 * Keeps the registered agents and obstacles, the current mesh and the Detour crowd built on it in
 * step with each other. A crowd exists only while a mesh is installed; agents and non-carving
 * obstacles without a slot (crowdIndex_ of -1) are tried again in Animate. A frame places what is
 * missing, updates the carved holes, moves the standing obstacles, then runs PreStep, the crowd
 * update and PostStep on the agents. Replacing the mesh or growing the crowd voids every slot, so
 * both go through CreateCrowd, which places them again. Detour works in Recast's frame, so
 * positions are converted on the way in.
 */
#include "engine/navigation/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/DetailFocus.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshData.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/RecastFrame.h"

namespace engine {

namespace {
constexpr int kInitialCrowdCapacity = 256;
constexpr float kCrowdMaxAgentRadius = 1.0f;  // m: sets the crowd's placement search (2 m across, 1.5 m up/down)

Json ToJson(Vector3 v) { return Json::array({v.x, v.y, v.z}); }

}  // namespace

void NavigationSystem::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavigationSystem::NavigationSystem() {
  std::fill(std::begin(areaCosts_), std::end(areaCosts_), 1.0f);
}

NavigationSystem::~NavigationSystem() {
  // Components that outlive the system (world teardown) must not reach back into it.
  for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
  for (NavMeshObstacle* o : obstacles_) o->crowdIndex_ = -1;
}

// ---- mesh ----

void NavigationSystem::InstallMesh(std::unique_ptr<NavMeshData> mesh) {
  // The crowd points into the old mesh: take every agent off before the mesh goes.
  crowd_.reset();
  for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
  for (NavMeshObstacle* o : obstacles_) {
    o->crowdIndex_ = -1;
    // Clearing this makes the next UpdateCarving cut the hole again, into the new mesh.
    o->carvedNow_ = false;
  }
  mesh_ = std::move(mesh);
  carveRebuilds_ = 0;
  // One key per tile, indexed tz * tilesX + tx; 0 stands for a tile without holes.
  tileCarveKeys_.assign(mesh_ ? static_cast<size_t>(mesh_->tilesX() * mesh_->tilesZ()) : 0, 0);
  if (!mesh_) return;
  CreateCrowd(std::max(kInitialCrowdCapacity, static_cast<int>(agents_.size() + obstacles_.size())));
}

void NavigationSystem::ClearMesh() { InstallMesh(nullptr); }

// The crowd's size is fixed by init, so growing means a new one. The slots are voided before any
// placement; otherwise Unplace would remove whoever holds the old number in the new crowd.
// Destinations survive, because PlaceAgentAt requests them again.
void NavigationSystem::CreateCrowd(int capacity) {
  crowd_.reset();
  for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
  for (NavMeshObstacle* o : obstacles_) o->crowdIndex_ = -1;
  if (!mesh_) return;
  crowd_.reset(dtAllocCrowd());
  if (!crowd_ || !crowd_->init(capacity, kCrowdMaxAgentRadius, mesh_->mesh())) {
    Log::Error("navigation: could not create the crowd for " + std::to_string(capacity) + " agents");
    crowd_.reset();
    return;
  }
  crowdCapacity_ = capacity;
  // Avoidance qualities, from cheap to thorough (adaptive sampling: divisions, rings, depth).
  const int divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd_->getObstacleAvoidanceParams(i);
    p.velBias = 0.5f;
    p.adaptiveDivs = static_cast<unsigned char>(divs[i]);
    p.adaptiveRings = static_cast<unsigned char>(rings[i]);
    p.adaptiveDepth = static_cast<unsigned char>(depth[i]);
    crowd_->setObstacleAvoidanceParams(i, &p);
  }
  // Slot 0 is for all areas: obstacles use it by number. The other slots fill up again as
  // FilterSlot meets each agent's mask below.
  filterMasks_.assign(1, NavMesh::AllAreas);
  ApplyFilters();
  for (NavMeshAgent* a : agents_) PlaceAgent(*a);
  for (NavMeshObstacle* o : obstacles_)
    if (!o->carving) PlaceObstacle(*o);
}

// ---- areas and filters ----

float NavigationSystem::GetAreaCost(int area) const {
  return area >= 1 && area <= NavMesh::MaxArea ? areaCosts_[area] : 1.0f;
}

void NavigationSystem::SetAreaCost(int area, float cost) {
  if (area < 1 || area > NavMesh::MaxArea) {
    Log::Error("NavMesh::SetAreaCost: area " + std::to_string(area) + " is out of range 1.." +
               std::to_string(NavMesh::MaxArea));
    return;
  }
  // Written as a negation so that NaN is caught too.
  if (!(cost >= 1.0f)) {
    // Below 1 the path search's distance estimate would overrate the remaining cost.
    Log::Warning("NavMesh::SetAreaCost: cost " + std::to_string(cost) + " of area " + std::to_string(area) +
                 " is below 1; using 1");
    cost = 1.0f;
  }
  areaCosts_[area] = cost;
  ApplyFilters();
}

void NavigationSystem::FillFilter(int areaMask, dtQueryFilter& f) const {
  // Detour flags have 16 bits: a mask of -1 becomes 0xffff. A polygon passes when it shares at
  // least one flag bit with the mask.
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  for (int a = 1; a <= NavMesh::MaxArea; ++a) f.setAreaCost(a, areaCosts_[a]);
}

// Returns the crowd filter number for a mask; agents with equal masks share one. The position in
// filterMasks_ is the number, so entries must not be removed or reordered while the crowd lives.
int NavigationSystem::FilterSlot(int areaMask) {
  for (size_t i = 0; i < filterMasks_.size(); ++i)
    if (filterMasks_[i] == areaMask) return static_cast<int>(i);
  if (filterMasks_.size() >= static_cast<size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE)) {
    Log::Warning("navigation: more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                 " different agent area masks; mask " + std::to_string(areaMask) + " walks all areas");
    filterMasks_.push_back(filterMasks_.front());  // remember the fallback so the warning is logged once
    return 0;
  }
  filterMasks_.push_back(areaMask);
  ApplyFilters();
  return static_cast<int>(filterMasks_.size() - 1);
}

void NavigationSystem::ApplyFilters() {
  if (!crowd_) return;
  for (size_t i = 0; i < filterMasks_.size() && i < static_cast<size_t>(DT_CROWD_MAX_QUERY_FILTER_TYPE); ++i)
    FillFilter(filterMasks_[i], *crowd_->getEditableFilter(static_cast<int>(i)));
}

// ---- agents and obstacles ----

void NavigationSystem::AddAgent(NavMeshAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
  if (crowd_) PlaceAgent(agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent& agent) {
  Unplace(agent.crowdIndex_);
  agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
}

void NavigationSystem::AddObstacle(NavMeshObstacle& obstacle) {
  if (std::find(obstacles_.begin(), obstacles_.end(), &obstacle) == obstacles_.end()) obstacles_.push_back(&obstacle);
  // Forgets the position from before a disable, so the jump from there does not count as movement.
  obstacle.hasLastPosition_ = false;
  if (crowd_ && !obstacle.carving) PlaceObstacle(obstacle);
}

void NavigationSystem::RemoveObstacle(NavMeshObstacle& obstacle) {
  Unplace(obstacle.crowdIndex_);
  // Read before the flag is cleared. The obstacle must be off the list before UpdateCarving runs,
  // so that the recomputed holes lack it; force is needed because no remaining obstacle need have
  // changed.
  const bool wasCarved = obstacle.carvedNow_;
  obstacles_.erase(std::remove(obstacles_.begin(), obstacles_.end(), &obstacle), obstacles_.end());
  obstacle.carvedNow_ = false;
  if (wasCarved) UpdateCarving(0, true);  // the hole goes at once
}

// Gives a slot on demand instead of waiting for the next Animate. Only registered agents qualify,
// since a slot held by any other would be missed when CreateCrowd voids them all.
bool NavigationSystem::EnsurePlaced(NavMeshAgent& agent) {
  if (agent.crowdIndex_ >= 0) return true;
  if (!crowd_ || !agent.isActiveAndEnabled()) return false;
  if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) return false;
  return PlaceAgent(agent);
}

// getAgentCount is the number of slots, used or not, hence the test of each; the cost grows with
// the capacity.
int NavigationSystem::crowdAgentCount() const {
  if (!crowd_) return 0;
  int n = 0;
  for (int i = 0; i < crowd_->getAgentCount(); ++i)
    if (crowd_->getAgent(i)->active) ++n;
  return n;
}

void NavigationSystem::Unplace(int& crowdIndex) {
  if (crowdIndex >= 0 && crowd_) crowd_->removeAgent(crowdIndex);
  crowdIndex = -1;
}

bool NavigationSystem::PlaceAgent(NavMeshAgent& agent) {
  float p[3];
  navframe::ToRecast(agent.BodyPosition(), p);
  return PlaceAgentAt(agent, p);
}

// Takes a position in Recast's frame and snaps it to the nearest polygon the agent's mask allows.
// Any slot held is given up first, so a failure leaves the agent unplaced.
bool NavigationSystem::PlaceAgentAt(NavMeshAgent& agent, const float* pos) {
  Unplace(agent.crowdIndex_);
  if (!crowd_) return false;
  dtQueryFilter f;
  FillFilter(agent.areaMask, f);
  dtPolyRef ref = 0;
  float nearest[3];
  mesh_->query()->findNearestPoly(pos, crowd_->getQueryHalfExtents(), &f, &ref, nearest);
  if (!ref) return false;  // not on the mesh: tried again every frame
  if (crowdAgentCount() >= crowdCapacity_) {
    CreateCrowd(crowdCapacity_ * 2);  // places every registered agent again, this one included
    // Returning here matters: CreateCrowd has already tried this agent, and going on could add it
    // twice.
    return agent.crowdIndex_ >= 0;
  }
  dtCrowdAgentParams params{};
  // Limits keep extreme component values out of the crowd. A radius of 0.5 gives a collision query
  // range of 6 m and a path optimisation range of 15 m.
  params.radius = std::clamp(agent.radius, 0.05f, 5.0f);
  params.height = std::max(agent.height, 0.1f);
  params.maxAcceleration = std::max(agent.acceleration, 0.0f);
  params.maxSpeed = std::max(agent.speed, 0.0f);
  params.collisionQueryRange = params.radius * 12.0f;
  params.pathOptimizationRange = params.radius * 30.0f;
  params.separationWeight = 2.0f;
  params.queryFilterType = static_cast<unsigned char>(FilterSlot(agent.areaMask));
  agent.crowdIndex_ = crowd_->addAgent(nearest, &params);
  if (agent.crowdIndex_ < 0) return false;
  agent.wrote_ = false;
  agent.lastUpdatePosition_ = agent.updatePosition;
  if (agent.hasDestination_) {
    // Plan again from the new place (mesh rebuilt, warp, crowd regrown).
    float d[3], dn[3];
    // The destination is kept as a point in our frame, because a polygon reference from a replaced
    // mesh means nothing in the new one.
    navframe::ToRecast(agent.destination_, d);
    dtPolyRef dref = 0;
    mesh_->query()->findNearestPoly(d, crowd_->getQueryHalfExtents(), &f, &dref, dn);
    if (dref) crowd_->requestMoveTarget(agent.crowdIndex_, dref, dn);
    else agent.hasDestination_ = false;
  }
  return true;
}

bool NavigationSystem::PlaceObstacle(NavMeshObstacle& obstacle) {
  Unplace(obstacle.crowdIndex_);
  if (!crowd_) return false;
  float p[3], nearest[3];
  navframe::ToRecast(obstacle.WorldCenter(), p);
  dtQueryFilter f;
  FillFilter(NavMesh::AllAreas, f);
  dtPolyRef ref = 0;
  mesh_->query()->findNearestPoly(p, crowd_->getQueryHalfExtents(), &f, &ref, nearest);
  if (!ref) return false;
  if (crowdAgentCount() >= crowdCapacity_) {
    CreateCrowd(crowdCapacity_ * 2);
    return obstacle.crowdIndex_ >= 0;
  }
  // A standing agent: no target, no own steering, no acceleration (its velocity is set from the
  // transform's motion so that agents can anticipate it).
  dtCrowdAgentParams params{};
  params.radius = std::clamp(obstacle.FootprintRadius(), 0.05f, 20.0f);
  params.height = std::max(obstacle.height, 0.1f);
  params.collisionQueryRange = params.radius * 4.0f;
  params.pathOptimizationRange = params.radius * 4.0f;
  params.queryFilterType = 0;
  obstacle.crowdIndex_ = crowd_->addAgent(nearest, &params);
  return obstacle.crowdIndex_ >= 0;
}

// Needs a crowd and a valid slot. Moves the obstacle's crowd agent to the transform's place, since
// nothing in the crowd steers it there.
void NavigationSystem::SyncObstacle(NavMeshObstacle& obstacle, float dt) {
  dtCrowdAgent* ag = crowd_->getEditableAgent(obstacle.crowdIndex_);
  float p[3];
  navframe::ToRecast(obstacle.WorldCenter(), p);
  const float* ext = crowd_->getQueryHalfExtents();
  float before[3];
  dtVcopy(before, ag->npos);
  // Slides along the mesh surface and stops at its edges, so after a large jump the agent can be
  // left behind.
  ag->corridor.movePosition(p, mesh_->query(), crowd_->getFilter(0));
  dtVcopy(ag->npos, ag->corridor.getPos());
  // More than 1 m off on the ground plane: look for the nearest polygon and restart the corridor
  // there. With none in reach, the agent stays where the slide ended.
  if (dtVdist2DSqr(ag->npos, p) > 1.0f) {
    dtPolyRef ref = 0;
    float nearest[3];
    mesh_->query()->findNearestPoly(p, ext, crowd_->getFilter(0), &ref, nearest);
    if (ref) {
      ag->corridor.reset(ref, nearest);
      dtVcopy(ag->npos, nearest);
    }
  }
  float v[3] = {0, 0, 0};
  if (dt > 0) {
    dtVsub(v, ag->npos, before);
    dtVscale(v, v, 1.0f / dt);
  }
  v[1] = 0;
  dtVcopy(ag->vel, v);
  dtVcopy(ag->dvel, v);
  dtVcopy(ag->nvel, v);
  // Written back each frame so that changes of size or scale reach the crowd. Zero acceleration
  // keeps the crowd from altering the velocity set above.
  dtCrowdAgentParams params = ag->params;
  params.radius = std::clamp(obstacle.FootprintRadius(), 0.05f, 20.0f);
  params.maxAcceleration = 0;
  params.maxSpeed = 0;
  params.updateFlags = 0;
  crowd_->updateAgentParameters(obstacle.crowdIndex_, &params);
}

// ---- carving ----

bool NavigationSystem::CarveVolume(const NavMeshObstacle& o, NavCarveVolume& v) const {
  // The volume reaches down by the climb height, to take in floor a little below the shape. A 2 m
  // high box centred at y = 1 with a climb of 0.4 spans -0.4 to 2. The footprint is not grown by
  // the agent radius here.
  const float climb = mesh_->settings.agentMaxClimb;
  const Transform& t = o.transform();
  const Vector3 s = t.lossyScale();
  const Vector3 c = o.WorldCenter();
  if (o.shape == NavMeshObstacleShape::Capsule) {
    const float r = o.radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float h = o.height * std::fabs(s.y);
    v.kind = NavCarveVolume::Kind::Cylinder;
    // center holds the bottom of the cylinder, not its middle, so minY can be read from it.
    navframe::ToRecast(c - Vector3::up * (h * 0.5f + climb), v.center);
    v.radius = r;
    v.minY = v.center[1];
    v.maxY = c.y + h * 0.5f;
    v.boundsMin[0] = v.center[0] - r;
    v.boundsMin[2] = v.center[2] - r;
    v.boundsMax[0] = v.center[0] + r;
    v.boundsMax[2] = v.center[2] + r;
  } else {
    const float hx = o.size.x * std::fabs(s.x) * 0.5f;
    const float hz = o.size.z * std::fabs(s.z) * 0.5f;
    const float hy = o.size.y * std::fabs(s.y) * 0.5f;
    // Only yaw counts: a tilted box is carved as an upright one, because the prism's sides are
    // vertical.
    const float yaw = t.eulerAngles().y;
    const Quaternion q = Quaternion::Euler(0, yaw, 0);
    const Vector3 corners[4] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    v.kind = NavCarveVolume::Kind::Prism;
    v.vertCount = 4;
    for (int i = 0; i < 4; ++i) {
      navframe::ToRecast(c + q * corners[i], v.verts + i * 3);
      if (i == 0) {
        dtVcopy(v.boundsMin, v.verts);
        dtVcopy(v.boundsMax, v.verts);
      } else {
        dtVmin(v.boundsMin, v.verts + i * 3);
        dtVmax(v.boundsMax, v.verts + i * 3);
      }
    }
    v.minY = c.y - hy - climb;
    v.maxY = c.y + hy;
  }
  v.boundsMin[1] = v.minY;
  v.boundsMax[1] = v.maxY;
  return true;
}

// Works in two passes: first decide which obstacles count as carved, then compare each tile's set
// of holes with the one it was built from. force runs the second pass even when no obstacle
// changed.
void NavigationSystem::UpdateCarving(float dt, bool force) {
  if (!mesh_) return;
  bool dirty = false;
  for (NavMeshObstacle* o : obstacles_) {
    const Vector3 pos = o->WorldCenter();
    if (o->hasLastPosition_ && (pos - o->lastPosition_).sqrMagnitude() > 1e-8f) o->stillTime_ = 0;
    else o->stillTime_ += dt;
    o->lastPosition_ = pos;
    o->hasLastPosition_ = true;
    if (o->carving) {
      const float yaw = o->transform().eulerAngles().y;
      // Measured from where the hole was cut, not from the last frame, so slow drift adds up: at
      // 0.02 m a frame, a 0.1 m threshold is passed after about five frames.
      const bool moved = (pos - o->carvedAt_).magnitude() > o->carvingMoveThreshold ||
                         std::fabs(Mathf::DeltaAngle(yaw, o->carvedYaw_)) > 5.0f;
      const bool still = !o->carveOnlyStationary || o->stillTime_ >= o->carvingTimeToStationary;
      // An obstacle without a hole is carved at once, without waiting for stillness.
      if (!o->carvedNow_ || (moved && still)) {
        o->carvedNow_ = true;
        o->carvedAt_ = pos;
        o->carvedYaw_ = yaw;
        dirty = true;
      }
    } else if (o->carvedNow_) {
      o->carvedNow_ = false;
      dirty = true;
    }
  }
  if (!dirty && !force) return;

  // Recompute the holes; a tile is rebuilt only when its set of holes changed, and restored as
  // built when it has none left.
  std::vector<NavCarveVolume> volumes;
  std::vector<std::vector<int>> volumesPerTile(tileCarveKeys_.size());
  for (NavMeshObstacle* o : obstacles_) {
    if (!o->carvedNow_) continue;
    NavCarveVolume v;
    CarveVolume(*o, v);
    std::vector<int> touched;
    NavMeshBuilder::TilesTouching(*mesh_, v.boundsMin, v.boundsMax, touched);
    for (int t : touched) volumesPerTile[static_cast<size_t>(t)].push_back(static_cast<int>(volumes.size()));
    volumes.push_back(v);
  }
  for (size_t t = 0; t < tileCarveKeys_.size(); ++t) {
    uint64_t key = 0;
    if (!volumesPerTile[t].empty()) {
      // FNV-1a over the shape data of the tile's holes. Whatever changes the cut must be mixed in,
      // or the tile would keep an outdated hole.
      key = 14695981039346656037ull;
      auto mix = [&key](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t b = 0; b < n; ++b) key = (key ^ p[b]) * 1099511628211ull;
      };
      for (int i : volumesPerTile[t]) {
        const NavCarveVolume& v = volumes[static_cast<size_t>(i)];
        mix(&v.kind, sizeof(v.kind));
        mix(v.verts, sizeof(float) * 3 * static_cast<size_t>(v.vertCount));
        mix(&v.minY, sizeof(float));
        mix(&v.maxY, sizeof(float));
        mix(v.center, sizeof(v.center));
        mix(&v.radius, sizeof(float));
      }
      key |= 1;  // never 0
    }
    if (key == tileCarveKeys_[t]) continue;
    // With 4 tiles in x, index 6 is tx = 2, tz = 1.
    const int tx = static_cast<int>(t) % mesh_->tilesX(), tz = static_cast<int>(t) / mesh_->tilesX();
    if (key == 0) {
      // Back to the tile as built.
      mesh_->RemoveTile(tx, tz);
      for (const NavMeshTileBlob& b : mesh_->tiles)
        if (b.x == tx && b.z == tz) mesh_->SetTile(tx, tz, b.bytes);
      tileCarveKeys_[t] = 0;
      continue;
    }
    std::vector<NavCarveVolume> here;
    for (int i : volumesPerTile[t]) here.push_back(volumes[static_cast<size_t>(i)]);
    std::vector<unsigned char> bytes;
    ++carveRebuilds_;
    if (NavMeshBuilder::BuildTile(*mesh_, tx, tz, here, bytes)) {
      mesh_->SetTile(tx, tz, bytes);
      // Stored only after success, so a failed tile still differs from its key and is tried again
      // in the next pass.
      tileCarveKeys_[t] = key;
    }
  }
}

// ---- frame ----

void NavigationSystem::Animate(float dt) {
  if (!crowd_) return;
  for (NavMeshAgent* a : agents_)
    if (a->crowdIndex_ < 0) PlaceAgent(*a);
  for (NavMeshObstacle* o : obstacles_) {
    // Carving can be switched at run time: a carving obstacle leaves the crowd, one that stopped
    // carving enters it.
    if (o->carving) Unplace(o->crowdIndex_);
    else if (o->crowdIndex_ < 0) PlaceObstacle(*o);
  }
  UpdateCarving(dt, false);
  // Placement and carving above run even at dt 0; only the simulation needs time to pass.
  if (!(dt > 0)) return;
  for (NavMeshObstacle* o : obstacles_)
    if (o->crowdIndex_ >= 0) SyncObstacle(*o, dt);
  // Far agents are planned together, on the same frames: the crowd sees only the agents it steps,
  // and far ones on different turns would never see each other to keep apart.
  const bool farTurn = DetailFocus::OnTurn(0, farStepPeriod);
  for (NavMeshAgent* a : agents_) {
    a->resting_ = false;
    if (a->crowdIndex_ < 0) continue;
    // Time builds up over skipped frames: after four frames of 0.02 s, PreStep gets 0.08 as its
    // second argument.
    a->sinceStep_ += dt;
    if (farStepPeriod > 1 && a->followBody && a->updatePosition && !a->updateRotation &&
        IsCoarse(navframe::FromRecast(crowd_->getAgent(a->crowdIndex_)->npos)) &&
        !farTurn) {
      a->resting_ = true;
      continue;
    }
    a->PreStep(dt, a->sinceStep_);
    a->sinceStep_ = 0;
  }
  // Agents off their turn sit this step out (the crowd steps active agents only); their slots are
  // taken after every PreStep, which may have re-placed agents.
  resting_.clear();
  for (NavMeshAgent* a : agents_)
    if (a->resting_ && a->crowdIndex_ >= 0) resting_.push_back(a->crowdIndex_);
  for (int i : resting_) crowd_->getEditableAgent(i)->active = false;
  crowd_->update(dt, nullptr);
  // The flag has to come back right after the update: addAgent takes inactive slots as free, and
  // crowdAgentCount would leave these agents out.
  for (int i : resting_) crowd_->getEditableAgent(i)->active = true;
  for (NavMeshAgent* a : agents_)
    if (a->crowdIndex_ >= 0 && !a->resting_) a->PostStep(dt);
}

bool NavigationSystem::IsCoarse(Vector3 position) const {
  // With a focus count of 0 nobody is coarse, so no agent skips a frame.
  return DetailFocus::Count() > 0 && !DetailFocus::Near(position, detailRadius);
}

void NavigationSystem::OnSceneLoaded(Scene& /*scene*/) {
  if (buildOnSceneLoad) NavMeshBuilder::BuildNow(buildSettings, true);
}

void NavigationSystem::OnSceneUnloading(Scene& /*scene*/) {
  // The mesh belongs to the scene's sources; the next scene builds its own.
  ClearMesh();
}

void NavigationSystem::DumpEntity(const Entity& entity, Json& out) {
  if (NavMeshAgent* a = entity.GetComponent<NavMeshAgent>()) {
    Json j;
    j["isOnNavMesh"] = a->isOnNavMesh();
    j["destination"] = ToJson(a->destination());
    const float rd = a->remainingDistance();
    // JSON has no infinity, so it is written as text.
    j["remainingDistance"] = std::isfinite(rd) ? Json(rd) : Json("inf");
    j["pathPending"] = a->pathPending();
    j["hasPath"] = a->hasPath();
    j["velocity"] = ToJson(a->velocity());
    j["desiredVelocity"] = ToJson(a->desiredVelocity());
    out["NavMeshAgent"] = j;
  }
  if (NavMeshObstacle* o = entity.GetComponent<NavMeshObstacle>()) out["NavMeshObstacle"] = {{"carved", o->isCarved()}};
}

}  // namespace engine
