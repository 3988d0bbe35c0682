// The authored pedestrian and cash templates carry the health, fists, behaviour and steering
// wired together: a hit provokes, the death ragdolls the figure through OnDie, and the dropped
// cash is cleared away like any other far entity.

#include <gtest/gtest.h>

#include "NpcTestScene.h"

namespace game::test {
namespace {

using namespace engine;

// Gives null when no template of that name resolves, so callers assert the result before using it.
Entity* Spawn(NpcTestScene& s, const char* name, Vector3 at) {
  auto t = TemplateRef{name}.get();
  if (!t) return nullptr;
  return s.f.world.Instantiate(*t, at, Quaternion::identity);
}

TEST(PedestrianTemplates, AHitProvokesAndTheDeathRagdollsTheFigureThroughItsDeathEvent) {
  for (const char* name : {"Pedestrian_A", "Pedestrian_B", "Pedestrian_C", "Cop"}) {
    SCOPED_TRACE(name);
    NpcTestScene s;
    Entity* hero = s.Hero({0, 0, -3});
    Entity* p = Spawn(s, name, {0, 0, 3});
    ASSERT_TRUE(p);
    s.f.StepSeconds(0.5f);
    auto* health = p->GetComponent<NPCHealthManager>();
    auto* behaviour = p->GetComponent<AIBehaviour>();
    ASSERT_TRUE(health && behaviour && p->GetComponent<AIAgent>() && p->GetComponent<MeleeCombatSystem>());
    // One point must provoke without killing; the hero's transform is passed as the source of the
    // hit.
    health->GetDamage(1, &hero->transform());
    EXPECT_EQ(behaviour->agentCurrentState, AgentState::Insane);
    health->GetDamage(1000, &hero->transform());
    EXPECT_FALSE(health->alive());
    // Checked with no frame stepped since the blow, so the ragdoll has to start within GetDamage
    // itself. The test adds no OnDie listener, unlike NpcTestScene::Pedestrian.
    EXPECT_TRUE(health->ragdollActive());
    Transform* head = p->GetComponent<Animator>()->GetBoneTransform(HumanBodyBones::Head);
    ASSERT_TRUE(head);
    s.f.StepSeconds(2.5f);
    // The floor's top is at y = 0 (centre -0.5, 1 m thick), so the head must lie under 0.7 m above
    // it.
    EXPECT_LT(head->position().y, 0.7f);
  }
}

TEST(PedestrianTemplates, CashLeftInTheStreetIsRemovedOnceThePlayerIsFarAwayAndCountsInNoPopulation) {
  NpcTestScene s;
  Entity* hero = s.Hero({0, 0, 0});
  // Starting above zero lets a wrong decrement show, as 2 turning into 1.
  s.population->currentHumans = 2;
  s.population->currentVehicles = 2;
  Entity* cash = Spawn(s, "CashPickup", {2, 0.1f, 0});
  ASSERT_TRUE(cash);
  // The Ref turns null once the entity is destroyed, while the raw pointer would dangle.
  Ref<Entity> ref = cash;
  auto* despawn = cash->GetComponent<DestroyGameObject>();
  ASSERT_TRUE(despawn);
  EXPECT_FALSE(despawn->human || despawn->vehicle || despawn->cop || despawn->counted);
  // With the hero 2 m away the cash must stay, which ties the later removal to distance.
  s.f.Step(5);
  EXPECT_TRUE(ref);
  hero->GetComponent<Rigidbody>()->SetPosition({0, 0, 200});
  s.f.Step(3);
  EXPECT_FALSE(ref);
  EXPECT_EQ(s.population->currentHumans, 2);
  EXPECT_EQ(s.population->currentVehicles, 2);
}

}  // namespace
}  // namespace game::test
