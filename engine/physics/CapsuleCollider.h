#pragma once
// Capsule collider: `height` is the full length including both caps, along the local axis
// `direction` (0 = X, 1 = Y, 2 = Z). Height, radius, centre and direction may change while the
// body simulates (crouching, crawling, gliding).

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // metres, ≥ 0
  float height = 2.0f;  // metres, full length including the caps (below 2·radius: a sphere)
  int direction = 1;    // axis of the capsule in entity-local space: 0 = X, 1 = Y, 2 = Z

  static void Reflect(TypeBuilder<CapsuleCollider>& t);

  Vector3 ClosestPoint(const Vector3& position) const override;
  /// The two end points of the capsule's core segment in world space.
  void GetSegment(Vector3& a, Vector3& b, float& worldRadius) const;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
  ShapeSignature Signature() const override;
  float Volume(const Vector3& scale) const override;
};

}  // namespace engine
