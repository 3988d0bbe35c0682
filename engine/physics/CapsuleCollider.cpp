/*
 * Treats a capsule as a core segment with a radius. One scaling helper supplies both dimensions,
 * so the Bullet shape, the volume and the closest point agree on them. The closest point is found
 * by projecting onto the world-space segment that GetSegment returns.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {
namespace {
// An out-of-range direction is read as Y, so the helpers below only ever receive 0, 1 or 2.
int Axis(int direction) { return direction < 0 || direction > 2 ? 1 : direction; }
float Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::right : (axis == 1 ? Vector3::up : Vector3::forward); }

// Scaled radius and full height of a capsule along `axis`.
void Scaled(float radius, float height, int axis, const Vector3& scale, float& r, float& h) {
  const Vector3 s{Mathf::Abs(scale.x), Mathf::Abs(scale.y), Mathf::Abs(scale.z)};
  // The larger scale across the axis sets the radius, which keeps the section round: radius 0.5
  // and height 2 along Y at scale (1, 2, 3) give r 1.5 and h 4.
  float cross = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) cross = Mathf::Max(cross, Component(s, i));
  r = Mathf::Max(Mathf::Abs(radius) * cross, 1e-4f);
  h = Mathf::Abs(height) * Component(s, axis);
}
}  // namespace

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  t.base<Collider>()
      .field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
  const int axis = Axis(direction);
  float r = 0, h = 0;
  Scaled(radius, height, axis, scale, r, h);
  // Bullet takes the distance between the cap centres, not the full height: h 4 with r 1.5 leaves
  // 1, and a height below 2r leaves 0, a sphere.
  const float cylinder = Mathf::Max(h - 2.0f * r, 0.0f);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

Collider::ShapeSignature CapsuleCollider::Signature() const {
  return {center.x, center.y, center.z, radius, height, static_cast<float>(Axis(direction)), 0.0f, 0.0f};
}

float CapsuleCollider::Volume(const Vector3& scale) const {
  float r = 0, h = 0;
  Scaled(radius, height, Axis(direction), scale, r, h);
  const float cylinder = Mathf::Max(h - 2.0f * r, 0.0f);
  // The two caps together make one full sphere, added to the cylinder between them.
  return Mathf::PI * r * r * cylinder + 4.0f / 3.0f * Mathf::PI * r * r * r;
}

void CapsuleCollider::GetSegment(Vector3& a, Vector3& b, float& worldRadius) const {
  const int axis = Axis(direction);
  float r = 0, h = 0;
  Scaled(radius, height, axis, transform().lossyScale(), r, h);
  const Vector3 dir = worldRotation() * AxisVector(axis);
  const float half = Mathf::Max(h * 0.5f - r, 0.0f);
  const Vector3 c = worldCenter();
  a = c - dir * half;
  b = c + dir * half;
  worldRadius = r;
}

Vector3 CapsuleCollider::ClosestPoint(const Vector3& position) const {
  Vector3 a, b;
  float r = 0;
  GetSegment(a, b, r);
  const Vector3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  // A sphere has a segment of zero length; the test avoids dividing by it and uses end point a.
  const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(position - a, ab) / len2) : 0.0f;
  const Vector3 core = a + ab * t;
  const Vector3 d = position - core;
  // Returning here for inside points also guarantees that d is not zero when it is normalized
  // below.
  if (d.sqrMagnitude() <= r * r) return position;
  return core + d.normalized() * r;
}

}  // namespace engine
