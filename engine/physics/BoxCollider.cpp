/*
 * Turns a box's full edge lengths and the entity's scale into extents that give the Bullet shape,
 * the volume and the closest point.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {
namespace {
Vector3 Abs(const Vector3& v) { return {Mathf::Abs(v.x), Mathf::Abs(v.y), Mathf::Abs(v.z)}; }
}  // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  t.base<Collider>().field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale) const {
  // Negative sizes or scales count by magnitude, and the floor keeps a flat box from getting zero
  // thickness: size (2, 0, 1) at scale 1 gives half extents (1, 0.0001, 0.5).
  const Vector3 half = Vector3::Max(Vector3::Scale(Abs(size), Abs(scale)) * 0.5f, Vector3{1e-4f, 1e-4f, 1e-4f});
  return std::make_unique<btBoxShape>(ToBt(half));
}

Collider::ShapeSignature BoxCollider::Signature() const {
  return {center.x, center.y, center.z, size.x, size.y, size.z, 0.0f, 0.0f};
}

float BoxCollider::Volume(const Vector3& scale) const {
  const Vector3 s = Vector3::Scale(Abs(size), Abs(scale));
  return s.x * s.y * s.z;
}

Vector3 BoxCollider::ClosestPoint(const Vector3& position) const {
  const Vector3 half = Vector3::Scale(Abs(size), Abs(transform().lossyScale())) * 0.5f;
  const Quaternion rot = worldRotation();
  // In the box's own axes a clamp per coordinate finds the nearest point, and a point inside
  // passes through unchanged.
  const Vector3 local = rot.Inverse() * (position - worldCenter());
  const Vector3 clamped{Mathf::Clamp(local.x, -half.x, half.x), Mathf::Clamp(local.y, -half.y, half.y),
                        Mathf::Clamp(local.z, -half.z, half.z)};
  return worldCenter() + rot * clamped;
}

}  // namespace engine
