// Bullets: one hit per bullet even when it touches two colliders of the target in one step, the
// target's own damage effect instead of the bullet's impact, the push only for damageable bodies,
// and a bullet fired at a crate through a thin wall's worth of speed stays in front of it.
#include <gtest/gtest.h>

#include "WeaponTestScene.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/IDamageable.h"
#include "game/weapons/Bullet.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

class CountingTarget : public Component, public IDamageable {
 public:
  std::string effect;  // damage effect template name
  int hits = 0;
  float total = 0;
  Transform* lastAttacker = nullptr;

  TemplateRef damageEffect() const override { return TemplateRef{effect}; }
  void GetDamage(float amount, Transform* attacker) override {
    ++hits;
    total += amount;
    lastAttacker = attacker;
  }
  float GetCurrentHealth() override { return 100 - total; }
  static void Reflect(TypeBuilder<CountingTarget>&) {}
};

// A 50 kg box body floating at z = 10 (no gravity), optionally damageable; two overlapping
// colliders on child entities so a bullet touches both in the same step.
Rigidbody* Target(WeaponTestScene& s, float x, bool damageable, const std::string& effect = "") {
  Entity* e = s.f.Create("Target");
  e->transform().SetPosition({x, 1, 10});
  for (int i = 0; i < 2; ++i) {
    Entity* part = s.f.Create("Part");
    part->transform().SetParent(&e->transform(), false);
    part->AddComponent<BoxCollider>()->size = {1, 1, 0.5f};
  }
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 50;
  rb->useGravity = false;
  if (damageable) e->AddComponent<CountingTarget>()->effect = effect;
  return rb;
}

Entity* FireBullet(WeaponTestScene& s, float x, int damage, float force) {
  Entity* b = s.f.world.Instantiate(*TemplateLibrary::Get().Find("Bullet"), {x, 1, 0}, Quaternion::identity);
  auto* bullet = b->GetComponent<Bullet>();
  bullet->damage = damage;
  bullet->force = force;
  b->GetComponent<Rigidbody>()->AddForce({0, 0, 4}, ForceMode::Impulse);  // 200 m/s
  return b;
}

int CountNamed(World& world, const std::string& name) {
  int n = 0;
  for (Entity* e : world.AllEntities()) n += e->name == name && !e->destroyPending();
  return n;
}

}  // namespace

TEST(Bullet, HitsOnceShowsTheTargetsOwnEffectAndIsGone) {
  RegisterType<CountingTarget>();
  WeaponTestScene s;
  Rigidbody* target = Target(s, 0, true, "MuzzleFlash");
  Entity* bullet = FireBullet(s, 0, 25, 50);
  Ref<Entity> alive(bullet);
  s.f.Step(5);
  auto* counter = target->GetComponent<CountingTarget>();
  EXPECT_EQ(counter->hits, 1) << "two colliders touched, one hit";
  EXPECT_FLOAT_EQ(counter->total, 25);
  EXPECT_FALSE(alive) << "the bullet removed itself";
  EXPECT_EQ(CountNamed(s.f.world, "MuzzleFlash"), 1) << "the target's damage effect";
  EXPECT_EQ(CountNamed(s.f.world, "HitImpact"), 0) << "not the bullet's own impact as well";
}

TEST(Bullet, PushesOnlyDamageableBodiesBeyondTheImpactItself) {
  RegisterType<CountingTarget>();
  WeaponTestScene s;
  Rigidbody* damageable = Target(s, -3, true);
  Rigidbody* plain = Target(s, 3, false);
  FireBullet(s, -3, 10, 50);
  FireBullet(s, 3, 10, 50);
  s.f.Step(5);
  // Both take the bullet's own momentum (4 N s: 0.08 m/s); the damageable one also gets
  // force / mass = 1 m/s.
  EXPECT_GT(plain->velocity().z, 0.02f);
  EXPECT_LT(plain->velocity().z, 0.2f);
  EXPECT_NEAR(damageable->velocity().z - plain->velocity().z, 50.0f / 50.0f, 0.15f);
  EXPECT_EQ(CountNamed(s.f.world, "HitImpact"), 2) << "each bullet shows its impact (no target effect)";
}

TEST(Bullet, ABulletFiredFromInsideItsCarriersCapsuleNeverHitsTheCarrier) {
  RegisterType<CountingTarget>();
  WeaponTestScene s;
  TestGun g;
  g.shootingMode = 1;
  Entity* shooter = s.Spawn(WeaponTestScene::CharacterJson({g}, true, {1}));
  // A capsule wide enough to hold the muzzle (0.3, 1.2, 0.8), on a kinematic body that can be hurt.
  auto* capsule = shooter->AddComponent<CapsuleCollider>();
  capsule->radius = 1.2f;
  capsule->height = 3;
  capsule->center = {0, 1.5f, 0};
  shooter->AddComponent<Rigidbody>()->isKinematic = true;
  auto* self = shooter->AddComponent<CountingTarget>();
  s.f.Step(1);
  WeaponTestScene::Draw(shooter, 1);
  s.f.Step(15);
  s.Press("Fire3");
  s.f.Step(1);
  s.Release("Fire3");
  s.f.Step(3);
  EXPECT_EQ(self->hits, 0);
  auto bullets = s.f.world.FindObjectsOfType<Bullet>();
  ASSERT_EQ(bullets.size(), 1u) << "still flying";
  EXPECT_GT(bullets[0]->transform().position().z, 5.0f);
}

TEST(Bullet, AnArmedPedestriansGunAimsAtTheHeroFiresOnItsOwnAndHitsHim) {
  RegisterType<CountingTarget>();
  WeaponTestScene s;
  // The hero: tagged "Player", a damageable body 15 m away to the right of the shooter's facing.
  Entity* hero = s.f.Create("Hero");
  hero->tag = "Player";
  hero->transform().SetPosition({15, 0, 0});
  auto* capsule = hero->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 1.8f;
  capsule->center = {0, 0.9f, 0};
  hero->AddComponent<Rigidbody>()->isKinematic = true;
  auto* health = hero->AddComponent<CountingTarget>();

  TestGun g;
  g.autoFire = true;
  g.fireRate = 0.5f;
  Json root = WeaponTestScene::CharacterJson({g}, true, {1});
  root["children"][1]["children"][1]["components"][0]["fields"]["aimTowardsPlayer"] = true;
  Entity* shooter = s.Spawn(root);
  s.f.Step(1);
  WeaponTestScene::Draw(shooter, 1);
  s.f.Step(60);
  EXPECT_GE(health->hits, 3) << "about one round every half second lands";
  EXPECT_NEAR(shooter->transform().eulerAngles().y, 90.0f, 5.0f) << "the shooter turned to face the hero";
  Gun* gun = WeaponTestScene::GunNamed(shooter, "Rifle");
  EXPECT_NEAR(Vector3::Distance(gun->aimCorrector->position(), Vector3{15, 1.5f, 0}), 0.0f, 0.01f)
      << "the aim point sits 1.5 m above the hero's feet";
}
