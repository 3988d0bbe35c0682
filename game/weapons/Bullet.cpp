#include "game/weapons/Bullet.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Dormancy.h"
#include "game/player/IDamageable.h"

namespace game {

using namespace engine;

namespace {

constexpr float kImpactLifetime = 2.0f;  // s

void SpawnImpact(const TemplateRef& effect, const Vector3& point, const Vector3& normal) {
  if (effect.name.empty()) return;
  const auto t = effect.get();
  if (!t) return;
  World& world = World::Current();
  if (Entity* e = world.Instantiate(*t, point, Quaternion::LookRotation(normal))) world.Destroy(e, kImpactLifetime);
}

}  // namespace

void Bullet::Reflect(TypeBuilder<Bullet>& t) {
  t.field("hitImpact", &Bullet::hitImpact)
      .field("damage", &Bullet::damage)
      .field("force", &Bullet::force)
      .field("hasHit", &Bullet::hasHit);
}

void Bullet::OnCollisionEnter(const Collision& collision) {
  if (hasHit) return;
  hasHit = true;

  Entity* hit = collision.rigidbody != nullptr ? &collision.rigidbody->entity() : collision.entity;
  const Vector3 point = collision.contactCount() > 0 ? collision.GetContact(0).point : transform().position();
  const Vector3 normal = collision.contactCount() > 0 ? collision.GetContact(0).normal : -transform().forward();
  TemplateRef impact = hitImpact;

  if (hit != nullptr) {
    if (IDamageable* target = hit->GetComponentInParent<IDamageable>()) {
      target->GetDamage(static_cast<float>(damage), &transform());
      const TemplateRef effect = target->damageEffect();
      if (!effect.name.empty()) {
        SpawnImpact(effect, point, normal);
        impact = TemplateRef{};
      }
      if (Rigidbody* body = hit->GetComponent<Rigidbody>()) {
        WakeDormant(*body);  // a far walker or car the damage left dormant (kinematic) takes the push
        // The flight direction before the impact: the contact's relative velocity is taken before
        // the step resolved it, while the bullet's own velocity already shows the bounce.
        Vector3 dir = (-collision.relativeVelocity).normalized();
        if (dir.sqrMagnitude() < 0.5f) dir = transform().forward();
        body->AddForceAtPosition(dir * force, point, ForceMode::Impulse);
      }
    }
  }
  hitImpact = impact;
  SpawnImpact(hitImpact, point, normal);
  World::Current().Destroy(&entity());
}

}  // namespace game
