#pragma once
// Box collider: a box of `size` around `center`, in the entity's local axes.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vector3 size = Vector3::one;  // metres, full edge lengths in entity-local axes, each ≥ 0

  static void Reflect(TypeBuilder<BoxCollider>& t);

  Vector3 ClosestPoint(const Vector3& position) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
  ShapeSignature Signature() const override;
  float Volume(const Vector3& scale) const override;
};

}  // namespace engine
