#pragma once
// A body agents keep away from: a character, a parked car. Two modes, switchable at run time:
// - carving = false (default): avoidance only. The crowd treats it as a standing agent of the
//   obstacle's footprint radius that follows the transform; agents steer around it. The mesh
//   stays as it is, so paths still lead through it.
// - carving = true: the obstacle cuts a hole (its footprint grown by the build's agent radius)
//   out of the mesh, by rebuilding the tiles it touches; paths go around it. A moving carving
//   obstacle carves again once it has moved more than carvingMoveThreshold and (with
//   carveOnlyStationary) has then stood still for carvingTimeToStationary.
// Disabling the component (or its entity) removes it from the crowd and restores the tiles.

#include "engine/core/Reflect.h"

namespace engine {

enum class NavMeshObstacleShape {
  Capsule = 0,  // upright: `radius`, `height`
  Box = 1,      // `size`, turned with the transform's yaw
};

class NavMeshObstacle : public Component {
 public:
  NavMeshObstacleShape shape = NavMeshObstacleShape::Capsule;  // footprint kind
  Vector3 center = Vector3::zero;      // m, local centre of the shape
  float radius = 0.5f;                 // m, capsule radius (≥ 0)
  float height = 2.0f;                 // m, capsule height (≥ 0)
  Vector3 size = Vector3::one;         // m, box size (each ≥ 0)
  bool carving = false;                // cut the mesh (true) or only be avoided (false)
  float carvingMoveThreshold = 0.1f;   // m, movement that makes a carving obstacle carve again
  float carvingTimeToStationary = 0.5f;  // s, stillness needed before carving again
  bool carveOnlyStationary = true;     // wait for stillness before carving again

  static void Reflect(TypeBuilder<NavMeshObstacle>& t);

  /// True while this obstacle's hole is cut into the mesh.
  bool isCarved() const { return carvedNow_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  /// m, radius of the footprint's circle in the crowd (box: half its horizontal diagonal).
  float FootprintRadius() const;
  Vector3 WorldCenter() const;

  int crowdIndex_ = -1;
  bool carvedNow_ = false;          // a hole for this obstacle is in the mesh
  Vector3 carvedAt_ = Vector3::zero;  // where the hole was cut
  float carvedYaw_ = 0;             // degrees
  Vector3 lastPosition_ = Vector3::zero;
  bool hasLastPosition_ = false;
  float stillTime_ = 0;             // s since the obstacle last moved
};

}  // namespace engine
