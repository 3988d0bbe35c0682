#pragma once
// Sphere collider of `radius` around `center` (the largest axis of the entity scale applies).

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // metres, ≥ 0

  static void Reflect(TypeBuilder<SphereCollider>& t);

  Vector3 ClosestPoint(const Vector3& position) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
  ShapeSignature Signature() const override;
  float Volume(const Vector3& scale) const override;
};

}  // namespace engine
