// Pedestrians on the navigation mesh: the random wander targets (always on the mesh, none
// without a mesh or where the draw lands far from it), the pedestrian template wandering with
// the motor while the ray steering stands aside, standing still in a hit reaction, the stopping
// distance of a chase with and without a gun, and a death that runs once.
#include <gtest/gtest.h>

#include <cmath>

#include "NpcTestScene.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/npc/AICharacterControl.h"

namespace game::test {
namespace {

using namespace engine;

class AICharacterControlTest : public ::testing::Test {
 protected:
  NpcTestScene s;

  void Slab(Vector3 center, Vector3 size, int area) {
    Entity* e = s.f.Create(area ? "Walkable" : "Building");
    e->transform().SetPosition(center);
    auto* src = e->AddComponent<NavMeshSource>();
    src->size = size;
    src->area = area;
  }
  // A 60 x 60 m square whose top is at y = 0 with a 10 x 10 m block in its middle.
  void Street() {
    Slab({0, -0.5f, 0}, {60, 1, 60}, 1);
    Slab({0, 2, 0}, {10, 4, 10}, 0);
    Build();
  }
  void Build() {
    auto& nav = s.f.world.GetOrAddSystem<NavigationSystem>();
    ASSERT_TRUE(NavMeshBuilder::BuildNow(nav.buildSettings, false).ok);
  }
  Entity* SpawnPedestrian(Vector3 at) {
    auto t = TemplateRef{"Pedestrian_A"}.get();
    EXPECT_TRUE(t);
    Entity* p = s.f.world.Instantiate(*t, at, Quaternion::identity);
    auto* b = p->GetComponent<AIBehaviour>();
    b->agentBehaviour = AgentBehaviour::Normal;
    b->agentCurrentState = AgentState::Normal;
    return p;
  }
  static bool OnMesh(Vector3 p) {
    NavMeshHit hit;
    return NavMesh::SamplePosition(p, hit, 0.05f, 1);
  }
};

TEST_F(AICharacterControlTest, AWanderTargetIsAlwaysAPointOfTheMeshAndNeverInsideTheBlock) {
  Street();
  Random::InitState(3);
  auto* c = s.f.Create("Walker")->AddComponent<AICharacterControl>();
  int found = 0;
  for (int i = 0; i < 300; ++i) {
    Vector3 p{1e9f, 1e9f, 1e9f};
    if (!c->GetRandomTargetPoint(p)) continue;
    ++found;
    EXPECT_TRUE(OnMesh(p)) << p.x << " " << p.z;
    EXPECT_FALSE(std::fabs(p.x) < 5 && std::fabs(p.z) < 5) << "inside the block at " << p.x << " " << p.z;
  }
  EXPECT_GT(found, 200);
}

TEST_F(AICharacterControlTest, WithoutAMeshOrFarFromItThereIsNoTargetAndTheCurrentDestinationIsKept) {
  auto* c = s.f.Create("Walker")->AddComponent<AICharacterControl>();
  Vector3 p{7, 7, 7};
  EXPECT_FALSE(c->GetRandomTargetPoint(p)) << "no mesh";
  EXPECT_EQ(p, Vector3(7, 7, 7));

  // Two small islands 400 m apart: the box between them is almost empty, and a draw there has
  // no mesh point within a hundredth of its diagonal.
  Slab({-200, -0.5f, 0}, {12, 1, 12}, 1);
  Slab({200, -0.5f, 0}, {12, 1, 12}, 1);
  Build();
  Random::InitState(5);
  int found = 0, failed = 0;
  for (int i = 0; i < 200; ++i) {
    Vector3 q{7, 7, 7};
    if (c->GetRandomTargetPoint(q)) {
      ++found;
      EXPECT_TRUE(OnMesh(q));
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    } else {
      ++failed;
      EXPECT_EQ(q, Vector3(7, 7, 7));
    }
  }
  EXPECT_GT(failed, 100);
  EXPECT_GT(found, 0);
}

TEST_F(AICharacterControlTest, APedestrianWandersOnTheMeshWithTheMotorAndStandsStillInAHitReaction) {
  Street();
  s.Hero({25, 0, 25});
  Random::InitState(11);
  Entity* p = SpawnPedestrian({-20, 0, -20});
  const Vector3 start = p->transform().position();
  s.f.StepSeconds(6);
  auto* control = p->GetComponent<AICharacterControl>();
  ASSERT_TRUE(control && control->agent());
  EXPECT_FALSE(p->GetComponent<AIAgent>()->enabled()) << "the ray steering stands aside on the mesh";
  EXPECT_FALSE(control->walkingToPlayer());
  EXPECT_TRUE(control->agent()->hasPath());
  EXPECT_TRUE(OnMesh(control->agent()->destination()));
  EXPECT_GT(Vector3::Distance(p->transform().position(), start), 3.0f) << "it walked";
  EXPECT_FLOAT_EQ(control->agent()->stoppingDistance, AICharacterControl::kStopDistance);

  p->GetComponent<Animator>()->Play("HitReaction", 0, 0);
  s.f.Step();
  const Vector3 frozen = p->transform().position();
  s.f.StepSeconds(0.3f);
  ASSERT_TRUE(p->GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("HitReaction"));
  EXPECT_FALSE(control->agent()->updatePosition);
  EXPECT_LT(Vector3::Distance(p->transform().position(), frozen), 0.3f);
}

TEST_F(AICharacterControlTest, AChaserStopsAtGunRangeWhenArmedAndAtTwentyCentimetresWhenNot) {
  Street();
  Entity* hero = s.Hero({20, 0, 20});
  Entity* p = SpawnPedestrian({-20, 0, 20});
  auto* b = p->GetComponent<AIBehaviour>();
  s.f.StepSeconds(0.5f);
  auto* control = p->GetComponent<AICharacterControl>();
  for (const bool armed : {false, true}) {
    SCOPED_TRACE(armed ? "armed" : "unarmed");
    b->agentBehaviour = AgentBehaviour::Aggressive;
    b->agentCurrentState = AgentState::RunTowards;
    p->GetComponent<Animator>()->SetBool("isHoldingWeapon", armed);
    s.f.Step(2);
    EXPECT_TRUE(control->walkingToPlayer());
    EXPECT_FLOAT_EQ(control->agent()->stoppingDistance, armed ? b->minDistanceForWeaponAttack : 0.2f);
    EXPECT_LT(Vector3::Distance(control->agent()->destination(), hero->transform().position()), 0.5f);
  }
}

TEST_F(AICharacterControlTest, DeathRunsOnceEvenWhenCalledTwiceInOneFrame) {
  Street();
  Entity* p = SpawnPedestrian({-20, 0, -20});
  s.f.StepSeconds(0.5f);
  auto* control = p->GetComponent<AICharacterControl>();
  auto* source = p->GetComponent<AudioSource>();
  control->Die();
  ASSERT_TRUE(source->clip) << "a death sound was chosen";
  source->clip = {};
  control->Die();  // a second fast contact before the component is gone
  EXPECT_FALSE(source->clip) << "no second death sound";
  s.f.Step();
  EXPECT_FALSE(p->GetComponent<AICharacterControl>());
  EXPECT_FALSE(p->GetComponentInChildren<NavMeshAgent>(true));
  EXPECT_FALSE(p->GetComponent<ThirdPersonCharacter>()->enabled());
  EXPECT_TRUE(p->GetComponent<Rigidbody>()->isKinematic);
}

}  // namespace
}  // namespace game::test
