#pragma once
// An agent that plans paths over the navigation mesh and steers along them in the crowd (local
// avoidance of other agents and of avoidance obstacles). It may sit on a child entity.
//
// Two ways to move:
// - followBody = false (default): the agent moves its transform. With updatePosition on, the
//   crowd's position is written to the transform every frame, and a transform moved by anyone
//   else (a teleport, a moving parent) is taken over by the agent before it steps.
// - followBody = true: a character motor moves the body (root motion, rigid body) from
//   desiredVelocity; the agent never writes the transform. With updatePosition on, its simulated
//   position is put on the body every frame (along the mesh surface), so planning and steering
//   start from where the body really is.
// With updatePosition off the agent simulates on its own and leaves the transform alone
// (nextPosition reads where it is). Switching updatePosition back on puts the agent back at the
// transform (a warp of the simulation, not of the body), keeping its destination.

#include <cstdint>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/navigation/NavMeshPath.h"

namespace engine {

enum class ObstacleAvoidanceType {
  NoObstacleAvoidance = 0,
  LowQualityObstacleAvoidance = 1,
  MedQualityObstacleAvoidance = 2,
  GoodQualityObstacleAvoidance = 3,
  HighQualityObstacleAvoidance = 4,
};

class NavMeshAgent : public Component {
 public:
  // Settings.
  float speed = 3.5f;             // m/s, top speed along the path (≥ 0)
  float angularSpeed = 120.0f;    // degrees/s, turn rate of the transform when updateRotation (≥ 0)
  float acceleration = 8.0f;      // m/s², largest change of velocity per second (≥ 0)
  float stoppingDistance = 0.0f;  // m, the agent holds once its remaining distance is this or less (≥ 0)
  bool autoBraking = true;        // slow down in time to stop at the stopping distance
  float radius = 0.5f;            // m, avoidance radius (0.05..5)
  float height = 2.0f;            // m, avoidance height (> 0)
  float baseOffset = 0.0f;        // m, height of the transform's origin above the mesh surface
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::GoodQualityObstacleAvoidance;  // steering quality
  int areaMask = -1;              // walkable areas (NavMesh::AreaMask bits); -1 = all
  bool followBody = false;        // a character motor moves the body; the agent follows it (see above)
  bool updatePosition = true;     // keep agent and transform in step (see above)
  bool updateRotation = true;     // turn the transform's yaw towards the agent's velocity
  bool isStopped = false;         // hold still (decelerating) while keeping the path

  static void Reflect(TypeBuilder<NavMeshAgent>& t);

  /// Asks for a path to the mesh point nearest `target` (within the agent's query range: 2 m
  /// horizontally and 2 m vertically, or its radius·4 if larger). False, keeping the current
  /// path, when the agent is not on the mesh or the target is not finite or not near the mesh.
  bool SetDestination(Vector3 target);
  /// The destination on the mesh; the agent's own position when it has none.
  Vector3 destination() const;
  /// m. With a path: the distance along it to its end (read as 0 within 1 cm). While a new path
  /// is pending: the current corridor's length plus the straight line from its end to the new
  /// destination. No destination: 0. Not on the mesh with a destination pending: +infinity.
  float remainingDistance() const;
  /// remainingDistance() > distance, without measuring the path along the corridor when the
  /// straight line to its end is already longer (a path is never shorter than that line).
  bool RemainingDistanceAbove(float distance) const;
  /// True from SetDestination until the whole path is known (the agent walks the first stretch
  /// meanwhile).
  bool pathPending() const;
  /// True while the agent follows a path that has been computed (complete or partial).
  bool hasPath() const;
  NavMeshPathStatus pathStatus() const;
  /// The corners of the current path from the agent's position (empty without a path).
  NavMeshPath path() const;
  /// m/s, the velocity the agent wants, after avoidance; zero when holding or stopped.
  Vector3 desiredVelocity() const;
  /// m/s, the agent's simulated velocity.
  Vector3 velocity() const;
  /// The simulated position (with baseOffset), where the transform is put when it follows the agent.
  Vector3 nextPosition() const;
  /// Moves the simulated position towards `position` along the mesh surface (e.g. to root motion).
  void SetNextPosition(Vector3 position);
  bool isOnNavMesh() const;
  /// Puts the agent at the mesh point nearest `position` (the transform too unless followBody);
  /// the destination is kept and planned again. False when no mesh point is near.
  bool Warp(Vector3 position);
  /// Drops the destination and the path; the agent decelerates to a stop.
  void ResetPath();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  /// Sync before the crowd steps: positions both ways, parameters, arrival and braking.
  /// `elapsed` is the time since the agent's last step (dt, or more for a far agent).
  void PreStep(float dt, float elapsed);
  /// After the crowd steps: the transform follows the agent, or the agent is put back on the body.
  void PostStep(float dt);
  Vector3 BodyPosition() const;
  void MoveSimulationTo(Vector3 position, bool replanOnJump);
  float CorridorLength() const;
  /// A value never above remainingDistance(), from the straight line to the corridor's end.
  float RemainingDistanceLowerBound() const;

  int crowdIndex_ = -1;
  float sinceStep_ = 0;                  // s of game time since the crowd last stepped this agent
  bool resting_ = false;                 // left out of this frame's crowd step (far, off its turn)
  bool hasDestination_ = false;
  Vector3 destination_ = Vector3::zero;  // on the mesh
  bool lastUpdatePosition_ = true;
  bool wrote_ = false;                   // the transform holds a position the agent wrote
  Vector3 written_ = Vector3::zero;
  // The last full straight-path length and what it was computed from: the crowd's braking asks
  // for it before each step and the agent's controller again, mostly of an unchanged corridor.
  struct CorridorCache {
    uint64_t meshRevision = 0;  // 0: nothing cached
    float from[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    std::vector<uint32_t> path;
    float length = 0;
  };
  mutable CorridorCache corridorCache_;
};

}  // namespace engine
