/*
 * Derives the same world-size radius, the absolute radius times the largest absolute scale axis,
 * separately for the physics shape, the volume and the nearest-point query, so a change to that
 * rule must reach all three.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {
namespace {
float MaxAbs(const Vector3& v) { return Mathf::Max(Mathf::Abs(v.x), Mathf::Max(Mathf::Abs(v.y), Mathf::Abs(v.z))); }
}  // namespace

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  t.base<Collider>().field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale) const {
  // Radius 0.5 at scale (1, -3, 2) gives 1.5; the floor keeps a zero radius or scale from giving
  // size zero.
  return std::make_unique<btSphereShape>(Mathf::Max(Mathf::Abs(radius) * MaxAbs(scale), 1e-4f));
}

Collider::ShapeSignature SphereCollider::Signature() const {
  return {center.x, center.y, center.z, radius, 0.0f, 0.0f, 0.0f, 0.0f};
}

float SphereCollider::Volume(const Vector3& scale) const {
  const float r = Mathf::Abs(radius) * MaxAbs(scale);
  return 4.0f / 3.0f * Mathf::PI * r * r * r;
}

Vector3 SphereCollider::ClosestPoint(const Vector3& position) const {
  const float r = Mathf::Abs(radius) * MaxAbs(transform().lossyScale());
  const Vector3 c = worldCenter();
  const Vector3 d = position - c;
  // Also catches the centre itself, where d has no direction.
  if (d.sqrMagnitude() <= r * r) return position;
  return c + d.normalized() * r;
}

}  // namespace engine
