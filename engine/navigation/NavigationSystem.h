#pragma once
// The navigation module in the frame loop. It owns the built mesh and the crowd that moves the
// agents, and runs in the Animate phase (after Update, before LateUpdate; priority -100, so before
// the animation system's Animate and its root motion): game code sets destinations in Update, the
// crowd steps once per frame with the frame's scaled delta, and LateUpdate sees the new positions.
// When a scene has loaded it builds the mesh from the sources (or loads it from the cache).

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshBuilder.h"

class dtCrowd;
class dtQueryFilter;

namespace engine {

class NavMeshAgent;
class NavMeshData;
class NavMeshObstacle;

class NavigationSystem : public EngineSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;

  NavMeshBuildSettings buildSettings;  // used by scene-load builds and NavMeshBuilder::BuildNow()
  bool buildOnSceneLoad = true;        // build (or load) the mesh of every scene that loads

  // Steering detail. An agent farther than detailRadius from every detail focus (the hero and
  // the game camera carry an engine::DetailFocus) avoids the others with the cheapest sampling
  // (a quarter of the samples of the default quality). Near agents, and every agent while the
  // world has no focus, keep their own avoidance type.
  // Far agents also shortcut their corridors (a visibility ray along the mesh) only one step in
  // farOptimizePeriod; the topology upkeep is already spread over time by the crowd. A far agent
  // whose body a motor moves (followBody, no rotation by the agent) is planned one frame in
  // farStepPeriod, with the time elapsed since its last plan: the motor keeps moving the body
  // every frame along the last desired velocity, and the crowd's own move of it is only a plan.
  // All far agents are planned on the same frames, so that they see each other.
  float detailRadius = 40.0f;  // m, distance from a focus within which agents keep their own quality
  int farOptimizePeriod = 4;   // steps between two corridor shortcuts of a far agent (1: every step)
  int farStepPeriod = 2;       // frames between two crowd plans of a far motor-driven agent (1: every frame)
  /// True when an agent at `position` steers with the cheapest avoidance.
  bool IsCoarse(Vector3 position) const;

  int priority() const override { return -100; }
  void Animate(float dt) override;
  void OnSceneLoaded(Scene& scene) override;
  void OnSceneUnloading(Scene& scene) override;
  void DumpEntity(const Entity& entity, Json& out) override;

  // The mesh.
  NavMeshData* mesh() const { return mesh_.get(); }
  /// Puts a built mesh in use; agents and obstacles are placed on it again (destinations kept).
  void InstallMesh(std::unique_ptr<NavMeshData> mesh);
  void ClearMesh();
  const NavMeshBuildReport& lastBuild() const { return lastBuild_; }
  void SetLastBuild(const NavMeshBuildReport& report) { lastBuild_ = report; }

  // Area costs (area 1..NavMesh::MaxArea; default 1 each), applied to paths and agents.
  float GetAreaCost(int area) const;
  void SetAreaCost(int area, float cost);
  /// A Detour query filter for an area mask with the current costs.
  void FillFilter(int areaMask, dtQueryFilter& filter) const;

  // Agents and obstacles (called from their OnEnable / OnDisable).
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  void AddObstacle(NavMeshObstacle& obstacle);
  void RemoveObstacle(NavMeshObstacle& obstacle);
  /// Places an enabled agent on the mesh now if it is not yet (true when it is placed).
  bool EnsurePlaced(NavMeshAgent& agent);
  /// Puts an agent into the crowd at a Recast-frame mesh point, replanning its destination.
  bool PlaceAgentAt(NavMeshAgent& agent, const float* recastPosition);
  dtCrowd* crowd() const { return crowd_.get(); }
  int crowdAgentCount() const;
  /// Tiles rebuilt for carving since the mesh was installed.
  int carveRebuildCount() const { return carveRebuilds_; }
  /// The crowd filter slot of an area mask (slots are shared by agents with the same mask).
  int FilterSlot(int areaMask);

 private:
  struct CrowdDeleter {
    void operator()(dtCrowd* c) const;
  };
  void CreateCrowd(int capacity);
  void ApplyFilters();
  bool PlaceAgent(NavMeshAgent& agent);
  bool PlaceObstacle(NavMeshObstacle& obstacle);
  void Unplace(int& crowdIndex);
  /// Cuts, moves and removes holes; with `force` the holes are recomputed even if nothing moved.
  void UpdateCarving(float dt, bool force);
  void SyncObstacle(NavMeshObstacle& obstacle, float dt);
  bool CarveVolume(const NavMeshObstacle& obstacle, NavCarveVolume& out) const;

  std::unique_ptr<NavMeshData> mesh_;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  int crowdCapacity_ = 0;
  std::vector<NavMeshAgent*> agents_;
  std::vector<NavMeshObstacle*> obstacles_;
  std::vector<int> filterMasks_;  // crowd filter slot -> area mask
  float areaCosts_[17];           // index = area (0 unused)
  NavMeshBuildReport lastBuild_;
  int carveRebuilds_ = 0;
  std::vector<uint64_t> tileCarveKeys_;  // per tile: key of the holes cut into it now (0 = none)
  std::vector<int> resting_;             // crowd slots left out of this frame's step (kept: no allocation)
};

}  // namespace engine
