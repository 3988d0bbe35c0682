// Far walkers out of the dynamic simulation: a pedestrian of the real template wandering over a
// small navigation mesh with a detail focus far away becomes a kinematic body moved by its motor,
// walks the same path at the same pace as when it stays dynamic, and is a dynamic body again
// (on the ground, at its walking speed) when the focus comes near, when a moving body hits it,
// and for every other reason it stops plain walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NpcTestScene.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/npc/AICharacterControl.h"
#include "game/weapons/WarheadRPG.h"

namespace game::test {
namespace {

using namespace engine;

// A 120 x 120 m walkable square (top at y = 0) with a 10 x 10 m block in its middle, a wandering
// pedestrian from the template, and a detail focus.
struct DormancyScene {
  NpcTestScene s;
  Entity* walker = nullptr;
  Entity* focus = nullptr;
  ThirdPersonCharacter* motor = nullptr;
  Rigidbody* body = nullptr;

  explicit DormancyScene(Vector3 focusAt, float dormantRadius = 50, uint32_t seed = 7) {
    Slab({0, -0.5f, 0}, {120, 1, 120}, 1);
    Slab({0, 2, 0}, {10, 4, 10}, 0);
    auto& nav = s.f.world.GetOrAddSystem<NavigationSystem>();
    EXPECT_TRUE(NavMeshBuilder::BuildNow(nav.buildSettings, false).ok);
    focus = s.f.Create("Focus");
    focus->transform().SetPosition(focusAt);
    focus->AddComponent<DetailFocus>();
    Random::InitState(seed);
    auto t = TemplateRef{"Pedestrian_A"}.get();
    EXPECT_TRUE(t);
    walker = s.f.world.Instantiate(*t, {-20, 0, -20}, Quaternion::identity);
    auto* b = walker->GetComponent<AIBehaviour>();
    b->agentBehaviour = AgentBehaviour::Normal;
    b->agentCurrentState = AgentState::Normal;
    motor = walker->GetComponent<ThirdPersonCharacter>();
    motor->dormantRadius = dormantRadius;
    motor->wakeRadius = std::min(motor->wakeRadius, dormantRadius);
    body = walker->GetComponent<Rigidbody>();
  }
  void Slab(Vector3 center, Vector3 size, int area) {
    Entity* e = s.f.Create(area ? "Walkable" : "Building");
    e->transform().SetPosition(center);
    auto* src = e->AddComponent<NavMeshSource>();
    src->size = size;
    src->area = area;
  }
  Vector3 at() const { return walker->transform().position(); }
  // Steps until the walker is dormant (at most `seconds`); true when it is.
  bool UntilDormant(float seconds = 3) {
    for (int i = 0; i < static_cast<int>(seconds * 30) && !motor->dormant(); ++i) s.f.Step();
    return motor->dormant();
  }
};

float Horizontal(Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

TEST(WalkerDormancyTest, AFarWalkerIsDormantAndWalksTheSamePathAtTheSamePaceAsADynamicOne) {
  // The same wander twice with the same draws, the focus 400 m away both times: once with a
  // dormancy radius no walker reaches (dynamic all along), once with the default.
  struct Trace {
    std::vector<Vector3> points;
    int dormantFrames = 0;
    float worstHeight = 0;
    float length = 0;
  };
  auto walk = [](float dormantRadius) {
    DormancyScene d({0, 0, 400}, dormantRadius);
    Trace t;
    Vector3 last = d.at();
    for (int i = 0; i < 30 * 20; ++i) {
      d.s.f.Step();
      const Vector3 p = d.at();
      t.length += Horizontal(p - last);
      last = p;
      if (d.motor->dormant()) {
        ++t.dormantFrames;
        EXPECT_TRUE(d.body->isKinematic);
        t.worstHeight = std::max(t.worstHeight, std::fabs(p.y));
      }
      if (i % 15 == 0) t.points.push_back(p);
    }
    return t;
  };
  const Trace dynamic = walk(1e6f);
  const Trace dormant = walk(50);
  EXPECT_EQ(dynamic.dormantFrames, 0);
  EXPECT_GT(dormant.dormantFrames, 30 * 19) << "dormant after its first second awake";
  EXPECT_GT(dynamic.length, 15.0f) << "it walked";
  EXPECT_NEAR(dormant.length / dynamic.length, 1.0f, 0.03f) << "the same pace";
  EXPECT_LT(dormant.worstHeight, 0.03f) << "on the walking surface";
  ASSERT_EQ(dynamic.points.size(), dormant.points.size());
  float worst = 0;
  for (size_t i = 0; i < dynamic.points.size(); ++i)
    worst = std::max(worst, Horizontal(dynamic.points[i] - dormant.points[i]));
  EXPECT_LT(worst, 1.0f) << "the same path, turns included";
}

TEST(WalkerDormancyTest, AWalkerComingWithinTheWakeRadiusIsDynamicAgainWithoutAJumpInHeightOrSpeed) {
  DormancyScene d({0, 0, 400});
  d.s.f.StepSeconds(2);
  ASSERT_TRUE(d.UntilDormant());
  // Speed over windows of six frames (ten physics steps: frames take one or two).
  auto speedOver = [&d](int frames) {
    const Vector3 from = d.at();
    d.s.f.Step(frames);
    return Horizontal(d.at() - from) / (frames * engine::test::SceneFixture::kFrame);
  };
  float before = 0;
  for (int i = 0; i < 3; ++i) before += speedOver(6) / 3;
  ASSERT_GT(before, 0.5f) << "walking when the focus comes";
  d.focus->transform().SetPosition(d.at() + Vector3{40, 0, 0});
  d.s.f.Step();
  EXPECT_FALSE(d.motor->dormant());
  EXPECT_FALSE(d.body->isKinematic);
  float worstY = 0, worstUp = 0, slowest = 1e9f, fastest = 0;
  for (int i = 0; i < 3; ++i) {
    const float v = speedOver(6);
    slowest = std::min(slowest, v);
    fastest = std::max(fastest, v);
    worstY = std::max(worstY, std::fabs(d.at().y));
    worstUp = std::max(worstUp, std::fabs(d.body->velocity().y));
  }
  EXPECT_LT(worstY, 0.03f) << "no drop, no jump";
  EXPECT_LT(worstUp, 0.3f);
  EXPECT_GT(slowest, 0.85f * before) << "keeps its walking speed";
  EXPECT_LT(fastest, 1.15f * before);
  EXPECT_TRUE(d.motor->m_IsGrounded);
}

TEST(WalkerDormancyTest, AMovingDynamicBodyWakesADormantWalkerAndAFastCarStillKillsIt) {
  struct Case {
    const char* name;
    float mass;   // kg
    float speed;  // m/s
    bool vehicle;
    bool kinematic;  // a dormant car: moved by MovePosition
    bool dies;
  };
  const Case cases[] = {
      {"a light box thrown at it", 30, 6, false, false, false},
      {"a car at 15 m/s", 1200, 15, true, false, true},
      {"a dormant (kinematic) car at 15 m/s", 1200, 15, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DormancyScene d({0, 0, 400});
    d.s.f.StepSeconds(2);
    ASSERT_TRUE(d.UntilDormant());
    Entity* box = d.s.f.Create("Box");
    if (c.vehicle) {
      box->tag = "Vehicle";
      box->SetLayer(LayerMask::NameToLayer("Vehicle"));
    }
    const Vector3 p = d.at();
    // From 4 m off the walker's side, flying flat at its middle; a wall 10 m long along its way
    // (it walks on meanwhile).
    const Vector3 side = d.walker->transform().right();
    box->transform().SetPosition(p + side * 4 + d.walker->transform().forward() * 3 + Vector3::up * 0.9f);
    box->transform().SetRotation(d.walker->transform().rotation());
    box->AddComponent<BoxCollider>()->size = {0.8f, 0.8f, 10};
    auto* rb = box->AddComponent<Rigidbody>();
    rb->mass = c.mass;
    rb->useGravity = false;
    rb->isKinematic = c.kinematic;
    d.s.f.Step();
    rb->SetVelocity(-side * c.speed);
    // The dormant car's drive: a move each physics step.
    struct Drive : Component {
      Vector3 velocity;
      void FixedUpdate() override {
        auto* body = GetComponent<Rigidbody>();
        body->MovePosition(body->position() + velocity * Time::fixedDeltaTime());
      }
    };
    if (c.kinematic) box->AddComponent<Drive>()->velocity = -side * c.speed;
    auto* health = d.walker->GetComponent<NPCHealthManager>();
    bool woke = false;
    for (int i = 0; i < 30 && !woke; ++i) {
      d.s.f.Step();
      woke = !d.motor->dormant();
    }
    EXPECT_TRUE(woke);
    d.s.f.Step(2);
    if (!c.dies) {
      EXPECT_FALSE(d.body->isKinematic) << "a dynamic body again, pushed by the box";
      EXPECT_FALSE(d.motor->dormant());
    }
    d.s.f.StepSeconds(0.5f);
    EXPECT_EQ(health->alive(), !c.dies);
    EXPECT_EQ(health->ragdollActive(), c.dies);
    if (c.dies) {
      EXPECT_TRUE(d.body->isKinematic) << "the ragdoll's, as at every death";
      EXPECT_FALSE(d.motor->dormant());
    }
  }
}

TEST(WalkerDormancyTest, EveryWayOutOfPlainWalkingWakesTheWalkerAndLeavesTheBodyToWhoeverTookIt) {
  struct Case {
    const char* name;
    std::function<void(DormancyScene&)> act;
    bool kinematicAfter;  // the body stays kinematic by someone else's choice
  };
  const std::vector<Case> cases = {
      {"the focus comes within the wake radius", [](DormancyScene& d) { d.focus->transform().SetPosition(d.at()); }, false},
      {"the last focus goes", [](DormancyScene& d) { d.s.f.world.Destroy(d.focus); }, false},
      {"a hit hurts it", [](DormancyScene& d) { d.walker->GetComponent<NPCHealthManager>()->GetDamage(1, nullptr); }, false},
      {"a hit reaction plays", [](DormancyScene& d) { d.walker->GetComponent<Animator>()->Play("HitReaction", 0, 0); }, false},
      {"doNotMove", [](DormancyScene& d) { d.walker->GetComponent<AICharacterControl>()->doNotMove = true; }, false},
      {"another controller moves it (a jump)",
       [](DormancyScene& d) { d.motor->Move(Vector3::zero, false, true, false, true, false); }, false},
      {"its agent leaves the mesh", [](DormancyScene& d) { d.walker->GetComponent<NavMeshAgent>()->SetEnabled(false); }, false},
      {"the walking control is switched off",
       [](DormancyScene& d) { d.walker->GetComponent<AICharacterControl>()->SetEnabled(false); }, false},
      {"the motor is switched off", [](DormancyScene& d) { d.motor->SetEnabled(false); }, false},
      {"it enters a vehicle (motor off, then the body kinematic and out)",
       [](DormancyScene& d) {
         d.motor->SetEnabled(false);
         d.body->isKinematic = true;
       },
       true},
      {"it is killed", [](DormancyScene& d) { d.walker->GetComponent<NPCHealthManager>()->GetDamage(1000, nullptr); }, true},
      {"its ragdoll death from the control", [](DormancyScene& d) { d.walker->GetComponent<AICharacterControl>()->Die(); },
       true},
      {"the entity is deactivated", [](DormancyScene& d) { d.walker->SetActive(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DormancyScene d({0, 0, 400});
    d.s.f.StepSeconds(2);
    ASSERT_TRUE(d.UntilDormant());
    ASSERT_TRUE(d.body->isKinematic);
    c.act(d);
    d.s.f.Step(2);
    EXPECT_FALSE(d.motor->dormant());
    EXPECT_EQ(d.body->isKinematic, c.kinematicAfter);
  }
}

TEST(WalkerDormancyTest, TheHeroAndWalkersWithoutAnAgentOnTheMeshNeverFallDormant) {
  DormancyScene d({0, 0, 400});
  // A figure on ray steering (no mesh agent guiding its motor) and the hero far from the focus.
  Entity* hero = d.s.Hero({30, 0, 30});
  Entity* rays = d.s.Pedestrian({-30, 0, 30});
  rays->AddComponent<AIAgent>()->player = &hero->transform();
  d.s.f.StepSeconds(4);
  EXPECT_TRUE(d.motor->dormant()) << "the guided pedestrian";
  EXPECT_FALSE(hero->GetComponent<ThirdPersonCharacter>()->dormant());
  EXPECT_FALSE(hero->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(rays->GetComponent<ThirdPersonCharacter>()->dormant());
}

}  // namespace

// Forces do not move a kinematic body: whatever pushes a dormant walker wakes it first, so a
// rocket's blast pushes a far walker as it pushes a near one.
TEST(WalkerDormancyTest, ABlastBesideADormantWalkerPushesItAsItPushesAnAwakeOne) {
  float kick[2] = {0, 0};  // m/s, the blast's change of the body's velocity: awake, dormant
  for (const bool far : {false, true}) {
    SCOPED_TRACE(far ? "dormant" : "awake");
    DormancyScene d(far ? Vector3{0, 0, 400} : Vector3{-20, 0, -20});
    d.s.f.StepSeconds(2);
    if (far) ASSERT_TRUE(d.UntilDormant());
    else ASSERT_FALSE(d.motor->dormant());
    // A harmless warhead (no damage) 2 m beside the walker, at its knees.
    Entity* rocket = d.s.f.Create("Rocket");
    rocket->transform().SetPosition(d.at() + d.walker->transform().right() * 2 + Vector3::up * 0.5f);
    auto* w = rocket->AddComponent<WarheadRPG>();
    w->damage = 0;
    w->explosionRadius = 5;
    w->explosionForce = 200;
    const Vector3 before = d.body->velocity();
    w->ApplyExplosionImpact();
    kick[far] = (d.body->velocity() - before).magnitude();
    EXPECT_FALSE(d.motor->dormant());
    EXPECT_FALSE(d.body->isKinematic);
  }
  EXPECT_GT(kick[0], 1.0f);
  EXPECT_NEAR(kick[1], kick[0], 0.1f * kick[0]);
}

}  // namespace game::test
