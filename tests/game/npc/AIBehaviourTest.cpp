// Behaviour states: the aggression roll, an aggressive pedestrian that closes in and punches,
// the fallback of an unarmed one, and a normal one that only flees.

#include <gtest/gtest.h>

#include "NpcTestScene.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Random.h"
#include "game/weapons/WeaponManager.h"

namespace game::test {
namespace {

using namespace engine;

struct Brawler {
  Entity* e;
  AIBehaviour* behaviour;
  AIAgent* agent;
  MeleeCombatSystem* fists;
};

Brawler MakeBrawler(NpcTestScene& s, Vector3 at, int aggression) {
  Entity* e = s.Pedestrian(at, 100, false);
  auto* fists = NpcTestScene::Fists(*e, LayerMask(1u << s.playerLayer));
  auto* b = e->AddComponent<AIBehaviour>();
  b->aggressionProbability = aggression;
  b->Roll();  // as at creation with these settings (a template sets them before it)
  b->minDistanceForWeaponAttack = 8;
  b->minDistanceForMeleeAttack = 1.2f;
  auto* a = e->AddComponent<AIAgent>();
  a->rayLength = 2;
  a->maxAngle = 40;
  a->turnSpeed = 90;
  a->detectableLayers = LayerMask(1u);
  return {e, b, a, fists};
}

TEST(AIBehaviour, TheAggressionRollFollowsItsProbabilityInTenths) {
  Random::InitState(5);
  for (int p : {0, 3, 10}) {
    SCOPED_TRACE(p);
    NpcTestScene s;
    int aggressive = 0;
    const int n = 300;
    for (int i = 0; i < n; ++i)
      if (MakeBrawler(s, {static_cast<float>(i), 0, 0}, p).behaviour->agentBehaviour == AgentBehaviour::Aggressive) ++aggressive;
    if (p == 0) {
      EXPECT_EQ(aggressive, 0);
    } else if (p == 10) {
      EXPECT_EQ(aggressive, n);
    } else {
      EXPECT_NEAR(aggressive, 0.3 * n, 0.08 * n);
    }
  }
}

TEST(AIBehaviour, AnAggressivePedestrianSetOnThePlayerRunsInAndPunchesWithinReach) {
  NpcTestScene s;
  Entity* hero = s.Hero({0, 0, 0});
  auto* heroHealth = hero->GetComponent<PlayerHealthManager>();
  Brawler b = MakeBrawler(s, {0, 0, 7}, 10);
  ASSERT_EQ(b.behaviour->agentBehaviour, AgentBehaviour::Aggressive);
  s.f.StepSeconds(1);
  // Calm until provoked: it walks away.
  EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
  EXPECT_FALSE(b.fists->attackInput());
  b.behaviour->agentCurrentState = AgentState::RunTowards;

  float closest = 1e9f;
  bool punchedOnlyInReach = true;
  for (int i = 0; i < 300 && heroHealth->GetCurrentHealth() >= 100; ++i) {
    s.f.Step(1);
    const float d = Vector3::Distance(hero->transform().position(), b.e->transform().position());
    closest = std::min(closest, d);
    if (b.fists->attackInput() && d >= b.behaviour->minDistanceForMeleeAttack) punchedOnlyInReach = false;
  }
  EXPECT_LT(closest, 1.2f);
  EXPECT_TRUE(punchedOnlyInReach);
  EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Insane);
  EXPECT_LT(heroHealth->GetCurrentHealth(), 100);  // a punch landed on the hero
}

TEST(AIBehaviour, AnUnarmedAttackerOutOfReachFallsBackToRunningAndANormalOneOnlyFlees) {
  NpcTestScene s;
  s.Hero({0, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
  Brawler angry = MakeBrawler(s, {0, 0, 5}, 10);
  Brawler calm = MakeBrawler(s, {5, 0, 0}, 0);
  angry.behaviour->agentCurrentState = AgentState::Insane;  // 5 m: beyond the fists, within gun range
  calm.behaviour->agentCurrentState = AgentState::Insane;
  s.f.Step(1);
  EXPECT_EQ(angry.behaviour->agentCurrentState, AgentState::RunTowards);
  EXPECT_FALSE(angry.fists->attackInput());
  EXPECT_EQ(calm.behaviour->agentCurrentState, AgentState::Insane);
  s.f.StepSeconds(2);
  EXPECT_FALSE(calm.fists->attackInput());
  EXPECT_GT(calm.e->transform().position().x, 7);  // ran away
  // UpdateAgentState(true) calms it again.
  angry.behaviour->UpdateAgentState(true);
  EXPECT_EQ(angry.behaviour->agentCurrentState, AgentState::Normal);
}

TEST(AIBehaviour, FarFromTheHeroAndTheDetailFociAnAttackerFallsBackToRunningWithinItsDecisionPeriod) {
  NpcTestScene s;
  Entity* hero = s.Hero({0, 0, 0});
  hero->GetComponent<Rigidbody>()->isKinematic = true;
  hero->AddComponent<DetailFocus>();
  std::vector<Brawler> far;
  for (int i = 0; i < 8; ++i) {
    far.push_back(MakeBrawler(s, {2.0f * static_cast<float>(i), 0, 60}, 10));
    far.back().behaviour->agentCurrentState = AgentState::Insane;
  }
  Brawler nearOne = MakeBrawler(s, {0, 0, 5}, 10);
  nearOne.behaviour->agentCurrentState = AgentState::Insane;
  s.f.Step(1);
  EXPECT_EQ(nearOne.behaviour->agentCurrentState, AgentState::RunTowards) << "near: at once";
  int switched = 0;
  for (const Brawler& b : far) switched += b.behaviour->agentCurrentState == AgentState::RunTowards;
  EXPECT_LT(switched, 8) << "far: spread over the frames";
  s.f.Step(far.front().behaviour->farDecisionPeriod - 1);
  for (const Brawler& b : far) EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::RunTowards);
}

// An aggressive pedestrian with a weapon holder ("Empty" fists and one gun). The weapon manager
// is added before the behaviour, and both awake together on activation, as in a template.
struct Gunman {
  Entity* e;
  AIBehaviour* behaviour;
  WeaponManager* weapons;
  MeleeCombatSystem* fists;
};

Gunman MakeGunman(NpcTestScene& s, Vector3 at, int armedProbability) {
  Entity* e = s.Character("Gunman", at, "Pedestrian", true, false);
  e->SetLayer(s.npcLayer);
  Entity* holder = s.f.Create("WeaponHolder");
  holder->transform().SetParent(&e->transform(), false);
  for (const char* name : {"Empty", "Pistol"}) s.f.Create(name)->transform().SetParent(&holder->transform(), false);
  auto* weapons = e->AddComponent<WeaponManager>();
  weapons->weaponHolder = &holder->transform();
  auto* fists = NpcTestScene::Fists(*e, LayerMask(1u << s.playerLayer));
  auto* b = e->AddComponent<AIBehaviour>();
  b->aggressionProbability = 10;
  b->armedProbability = armedProbability;
  b->minDistanceForWeaponAttack = 8;
  b->minDistanceForMeleeAttack = 1.2f;
  e->SetActive(true);
  return {e, b, weapons, fists};
}

TEST(AIBehaviour, TheArmedRollReachesTheWeaponManagerThatAwokeFirst) {
  for (int armed : {0, 10}) {
    SCOPED_TRACE(armed);
    NpcTestScene s;
    s.Hero({0, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
    Gunman g = MakeGunman(s, {0, 0, 20}, armed);
    s.f.Step(2);
    EXPECT_EQ(g.behaviour->agentBehaviour, AgentBehaviour::Aggressive);
    EXPECT_EQ(g.behaviour->armed(), armed == 10);
    EXPECT_EQ(g.weapons->equippedWeapons.size(), armed == 10 ? 2u : 1u);
  }
}

TEST(AIBehaviour, AnArmedAttackerDrawsItsGunOnceWithinRangeAndPutsItAwayToPunch) {
  NpcTestScene s;
  Entity* hero = s.Hero({0, 0, 0});
  hero->GetComponent<Rigidbody>()->isKinematic = true;
  Gunman g = MakeGunman(s, {0, 0, 5}, 10);
  g.e->GetComponent<Rigidbody>()->isKinematic = true;  // no steering here: the distance is set by hand
  s.f.Step(2);
  ASSERT_TRUE(g.behaviour->armed());
  g.behaviour->agentCurrentState = AgentState::Insane;
  s.f.Step(1);  // 5 m: between the fists' reach and gun range
  EXPECT_EQ(g.behaviour->agentCurrentState, AgentState::Insane);
  EXPECT_EQ(g.weapons->index, 1);
  EXPECT_TRUE(g.weapons->holdingWeapon());
  EXPECT_FALSE(g.fists->attackInput());
  s.f.Step(5);
  EXPECT_EQ(g.weapons->index, 1);  // kept, not drawn again and again

  g.e->GetComponent<Rigidbody>()->SetPosition({0, 0, 1});
  s.f.Step(1);
  EXPECT_EQ(g.weapons->index, 0);
  EXPECT_FALSE(g.weapons->holdingWeapon());
  EXPECT_TRUE(g.fists->attackInput());

  // Beyond gun range it gives chase again.
  g.e->GetComponent<Rigidbody>()->SetPosition({0, 0, 12});
  s.f.Step(1);
  EXPECT_EQ(g.behaviour->agentCurrentState, AgentState::RunTowards);
  s.f.Step(1);  // the state change itself takes no action; the run does, and drops the fists
  EXPECT_FALSE(g.fists->attackInput());
}

TEST(AIBehaviour, AnArmedChaserStandsAtGunRangeMeasuredInThreeDimensions) {
  // The hero on a ledge 3 m up: 9.8 m across is sqrt(9.8² + 3²) ≈ 10.25 m away, beyond the 10 m
  // gun range, so the chaser comes on; 9 m across is 9.49 m away, within it, so it stands.
  for (float across : {9.8f, 9.0f}) {
    SCOPED_TRACE(across);
    NpcTestScene s;
    Entity* ledge = s.f.Create("Ledge");
    ledge->transform().SetPosition({0, 1.5f, -1});
    ledge->AddComponent<BoxCollider>()->size = {3, 3, 3};
    s.Hero({0, 3, -1})->GetComponent<Rigidbody>()->isKinematic = true;
    Gunman g = MakeGunman(s, {0, 0, across - 1}, 10);
    g.behaviour->minDistanceForWeaponAttack = 10;
    auto* agent = g.e->AddComponent<AIAgent>();
    agent->detectableLayers = LayerMask(0u);  // nothing to avoid here
    s.f.Step(2);
    ASSERT_TRUE(g.behaviour->armed());
    g.behaviour->agentCurrentState = AgentState::RunTowards;
    const Vector3 start = g.e->transform().position();
    s.f.StepSeconds(1.0f);
    const float moved = Vector3::Distance(g.e->transform().position(), start);
    if (across > 9.5f) {
      EXPECT_GT(moved, 0.2f);
      // ...and stops once within range instead of walking under the ledge.
      EXPECT_GT(Vector3::Distance(g.e->transform().position(), Vector3{0, 3, -1}), 9.7f);
    } else {
      EXPECT_LT(moved, 0.05f);
      EXPECT_EQ(g.weapons->index, 1);  // within range: the gun is out
    }
  }
}

}  // namespace
}  // namespace game::test
