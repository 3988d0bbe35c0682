// The rocket warhead: the blast pushes bodies outward (harder when nearer) and damages every
// damageable collider inside the radius only, the firer included; a damage component on a parent
// without a rigid body gets nothing, a compound body (a car) is damaged once per collider. It
// explodes once however many contacts arrive before the end of the frame, explodes at the end of
// its lifetime without a contact, plays the blast half-positionally where it happened, and does
// nothing when it goes with its scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/RenderTypes.h"
#include "game/GameTypes.h"
#include "game/player/IDamageable.h"
#include "game/weapons/WarheadRPG.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

int g_hits = 0;  // every GetDamage call of any target, across scenes

class Target : public Component, public IDamageable {
 public:
  float taken = 0;
  int calls = 0;
  Transform* lastAttacker = nullptr;
  TemplateRef damageEffect() const override { return {}; }
  void GetDamage(float _amount, Transform* _attacker) override {
    taken += _amount;
    ++calls;
    ++g_hits;
    lastAttacker = _attacker;
  }
  float GetCurrentHealth() override { return 100 - taken; }
  static void Reflect(TypeBuilder<Target>&) {}
};

class WarheadScene {
 public:
  WarheadScene() {
    RegisterPhysicsTypes();
    RegisterAudioTypes();
    RegisterRenderTypes();
    RegisterGameTypes();
    RegisterType<Target>();
    g_hits = 0;
  }
  // A 1 m ball on a rigid body without gravity at `at`, damageable.
  Entity* Body(Vector3 at, bool damageable = true) {
    Entity* e = f.Create("Body");
    e->transform().SetPosition(at);
    e->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = e->AddComponent<Rigidbody>();
    rb->useGravity = false;
    if (damageable) e->AddComponent<Target>();
    return e;
  }
  WarheadRPG* Warhead(Vector3 at, int damage = 40) {
    Entity* e = f.Create("Rocket");
    e->transform().SetPosition(at);
    e->AddComponent<SphereCollider>()->radius = 0.1f;
    auto* rb = e->AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto* w = e->AddComponent<WarheadRPG>();
    w->damage = damage;
    w->explosionRadius = 5;
    w->explosionForce = 20;
    w->explosionAudio = AssetRef<AudioClip>("explosion");
    w->explosionEffect = TemplateRef{"Explosion"};
    return w;
  }
  static float Speed(Entity* e) { return e->GetComponent<Rigidbody>()->velocity().magnitude(); }

  test::SceneFixture f;
};

}  // namespace

TEST(Warhead, BlastPushesOutwardAndDamagesEveryDamageableColliderInsideTheRadiusOnly) {
  WarheadScene s;
  Entity* near = s.Body({2, 0, 0});
  Entity* farther = s.Body({0, 0, -4});
  Entity* outside = s.Body({7, 0, 0});
  Entity* firer = s.Body({0, 0, 1.5f});  // whoever fired is not spared
  // Damage component on a parent with no rigid body: the child's collider does not reach it.
  Entity* parent = s.f.Create("Parent");
  parent->AddComponent<Target>();
  Entity* child = s.f.Create("Child");
  child->transform().SetParent(&parent->transform(), false);
  child->transform().SetPosition({-2, 0, 0});
  child->AddComponent<BoxCollider>();
  // A compound body (a car): health on the body's entity, two boxes on children.
  Entity* car = s.f.Create("Car");
  car->transform().SetPosition({0, 0, 3});
  car->AddComponent<Rigidbody>()->useGravity = false;
  car->AddComponent<Target>();
  for (float x : {-0.6f, 0.6f}) {
    Entity* part = s.f.Create("Part");
    part->transform().SetParent(&car->transform(), false);
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>()->size = {1, 1, 1};
  }
  s.f.Step(1);
  WarheadRPG* w = s.Warhead({0, 0, 0});
  const Transform* warhead = &w->transform();
  s.f.world.Destroy(&w->entity());
  s.f.Step(2);

  EXPECT_FLOAT_EQ(near->GetComponent<Target>()->taken, 40);
  EXPECT_FLOAT_EQ(farther->GetComponent<Target>()->taken, 40);
  EXPECT_FLOAT_EQ(firer->GetComponent<Target>()->taken, 40);
  EXPECT_FLOAT_EQ(outside->GetComponent<Target>()->taken, 0);
  EXPECT_FLOAT_EQ(parent->GetComponent<Target>()->taken, 0);
  EXPECT_FLOAT_EQ(car->GetComponent<Target>()->taken, 80) << "once per collider of the body";
  EXPECT_EQ(near->GetComponent<Target>()->lastAttacker, warhead) << "the attacker is the warhead";

  for (Entity* e : {near, farther, firer}) {
    const Vector3 v = e->GetComponent<Rigidbody>()->velocity();
    const Vector3 out = e->transform().position();  // from the blast centre at the origin
    EXPECT_GT(Vector3::Dot(Vector3{v.x, 0, v.z}, Vector3{out.x, 0, out.z}), 0) << e->name << " pushed outward";
    EXPECT_GT(v.y, 0) << "and lifted";
  }
  EXPECT_GT(WarheadScene::Speed(near), WarheadScene::Speed(farther)) << "nearer is pushed harder";
  EXPECT_FLOAT_EQ(WarheadScene::Speed(outside), 0);
}

TEST(Warhead, ManyContactsBeforeTheEndOfTheFrameExplodeItOnce) {
  WarheadScene s;
  Entity* target = s.Body({3, 0, 0});
  // Two walls the rocket touches at once, flown into at speed.
  for (float y : {-0.3f, 0.3f}) {
    Entity* wall = s.f.Create("Wall");
    wall->transform().SetPosition({0, y, 1});
    wall->AddComponent<BoxCollider>()->size = {4, 0.5f, 0.5f};
  }
  WarheadRPG* w = s.Warhead({0, 0, -1});
  s.f.Step(1);
  w->GetComponent<Rigidbody>()->SetVelocity({0, 0, 8});
  s.f.Step(20);
  EXPECT_EQ(target->GetComponent<Target>()->calls, 1);
  int sounds = 0;
  for (Entity* e : s.f.world.AllEntities()) sounds += e->name == "Warhead Audio Source";
  EXPECT_EQ(sounds, 1);
}

TEST(Warhead, WithoutContactItExplodesWhereItIsWhenItsLifetimeEndsWithTheSoundThere) {
  WarheadScene s;
  Entity* target = s.Body({40, 0, 3});
  WarheadRPG* w = s.Warhead({40, 0, 0});
  s.f.world.Destroy(&w->entity(), 0.5f);
  s.f.StepSeconds(0.4f);
  EXPECT_EQ(target->GetComponent<Target>()->calls, 0);
  s.f.StepSeconds(0.2f);
  EXPECT_EQ(target->GetComponent<Target>()->calls, 1);
  Entity* audio = s.f.world.Find("Warhead Audio Source");
  ASSERT_NE(audio, nullptr);
  EXPECT_LT(Vector3::Distance(audio->transform().position(), {40, 0, 0}), 1e-4f) << "at the warhead, not the origin";
  EXPECT_FLOAT_EQ(audio->GetComponent<AudioSource>()->spatialBlend, 0.5f);
  s.f.StepSeconds(3.1f);
  EXPECT_EQ(s.f.world.Find("Warhead Audio Source"), nullptr);
}

TEST(Warhead, GoingWithItsSceneIsNoExplosion) {
  {
    WarheadScene s;
    s.Body({2, 0, 0});
    s.Warhead({0, 0, 0});
    s.f.Step(1);
    s.f.world.scenes().NewEmptyScene("Next");
    EXPECT_EQ(s.f.world.Find("Warhead Audio Source"), nullptr);
    EXPECT_EQ(s.f.world.AllEntities().size(), 0u);
    s.Warhead({0, 0, 0});
    s.f.Step(1);
  }  // the world shuts down with a live rocket
  EXPECT_EQ(g_hits, 0);
}
