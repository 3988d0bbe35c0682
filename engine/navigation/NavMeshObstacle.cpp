/*
 * Registers the component with the world's NavigationSystem while it is enabled and supplies the
 * scaled, world-space measures that system reads for avoidance and carving.
 */
#include "engine/navigation/NavMeshObstacle.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshObstacle::Reflect(TypeBuilder<NavMeshObstacle>& t) {
  t.field("shape", &NavMeshObstacle::shape)
      .field("center", &NavMeshObstacle::center)
      .field("radius", &NavMeshObstacle::radius)
      .field("height", &NavMeshObstacle::height)
      .field("size", &NavMeshObstacle::size)
      .field("carving", &NavMeshObstacle::carving)
      .field("carvingMoveThreshold", &NavMeshObstacle::carvingMoveThreshold)
      .field("carvingTimeToStationary", &NavMeshObstacle::carvingTimeToStationary)
      .field("carveOnlyStationary", &NavMeshObstacle::carveOnlyStationary);
}

void NavMeshObstacle::OnEnable() { World::Current().GetOrAddSystem<NavigationSystem>().AddObstacle(*this); }

void NavMeshObstacle::OnDisable() {
  if (World* w = World::TryCurrent())
    if (NavigationSystem* s = w->GetSystem<NavigationSystem>()) s->RemoveObstacle(*this);
  // RemoveObstacle already resets both; this covers a world or system that is gone, so that no
  // stale crowd slot survives until the next enable.
  crowdIndex_ = -1;
  carvedNow_ = false;
}

Vector3 NavMeshObstacle::WorldCenter() const { return transform().TransformPoint(center); }

float NavMeshObstacle::FootprintRadius() const {
  const Vector3 s = transform().lossyScale();
  if (shape == NavMeshObstacleShape::Capsule) return radius * std::max(std::fabs(s.x), std::fabs(s.z));
  // A 2 x 1 m box at scale 1 gives sqrt(1 + 0.25) = 1.118 m, a circle that holds the box at any
  // yaw.
  const float hx = size.x * std::fabs(s.x) * 0.5f, hz = size.z * std::fabs(s.z) * 0.5f;
  return std::sqrt(hx * hx + hz * hz);
}

}  // namespace engine
