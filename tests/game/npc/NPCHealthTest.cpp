// Pedestrian health: hits, the single death (drops, counts, kill report, OnDie, removal), the
// ragdoll, fast vehicles, and the population counts around a death.

#include <gtest/gtest.h>

#include <array>

#include "NpcTestScene.h"
#include "engine/core/Random.h"
#include "game/npc/WantedLevelManager.h"

namespace game::test {
namespace {

using namespace engine;

struct Street {
  NpcTestScene s;
  WantedLevelManager* wanted = nullptr;
  Entity* hero = nullptr;

  Street() {
    // Kills are counted against a quota that is never reached, so killCount() is the number of reports.
    wanted = s.population->entity().AddComponent<WantedLevelManager>();
    wanted->maxWantedLevel = 1;
    wanted->wantedLevelData.resize(1);
    wanted->wantedLevelData[0].killsRequiredToGainThisLevel = 1000;
    hero = s.Hero({0, 0, -3});
  }
  int CashOnStreet() {
    int n = 0;
    for (const auto& e : s.f.world.activeScene().entities())
      if (e->CompareTag("CashPickup") && e->transform().parent() == nullptr && !e->destroyPending()) ++n;
    return n;
  }
  NPCHealthManager* Pedestrian(Vector3 at, float maxHealth) {
    auto* h = s.Pedestrian(at, maxHealth)->GetComponent<NPCHealthManager>();
    h->cashPickup = TemplateRef{"CashPickup"};
    return h;
  }
};

TEST(NPCHealth, AHitTurnsThePedestrianToItsAttackerAndPlaysTheHitReaction) {
  Street st;
  NPCHealthManager* h = st.Pedestrian({3, 0, 0}, 30);
  int hits = 0;
  h->OnGetDamage.AddListener([&] { ++hits; });
  st.s.f.Step(2);
  h->GetDamage(10, &st.hero->transform());
  EXPECT_FLOAT_EQ(h->GetCurrentHealth(), 20);
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(h->entity().GetComponent<Animator>()->GetCurrentAnimatorStateInfo(0).IsName("HitReaction"));
  // The hero stands at (0, 0, -3): to the pedestrian's left and behind, yaw atan2(-3, -3).
  EXPECT_NEAR(h->transform().eulerAngles().y, 225, 0.1f);
  EXPECT_TRUE(h->alive());
}

TEST(NPCHealth, APedestrianDiesOnceEvenWhenHitAgainInTheSameFrameOrFromItsOwnDeathEvent) {
  Street st;
  NPCHealthManager* h = st.Pedestrian({3, 0, 0}, 10);
  st.s.f.Step(2);
  const int humansBefore = st.s.population->currentHumans;
  int deaths = 0;
  // A death listener that hits the body again (an explosion, a script) must not count a second death.
  h->OnDie.AddListener([&] {
    ++deaths;
    h->GetDamage(50, &st.hero->transform());
  });
  h->GetDamage(10, &st.hero->transform());  // exactly the remaining health: dead
  h->GetDamage(10, &st.hero->transform());
  const int cash = st.CashOnStreet();
  EXPECT_FALSE(h->alive());
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(st.wanted->killCount(), 1);
  EXPECT_EQ(st.s.population->currentHumans, humansBefore - 1);
  EXPECT_GE(cash, 0);
  EXPECT_LE(cash, 3);
  st.s.f.StepSeconds(1);
  EXPECT_EQ(st.CashOnStreet(), cash);  // no second drop later either
}

TEST(NPCHealth, EachDeathDropsZeroToThreeCashPickupsBesideTheBody) {
  Random::InitState(12);
  Street st;
  std::array<int, 5> seen{};
  for (int i = 0; i < 40; ++i) {
    NPCHealthManager* h = st.Pedestrian({static_cast<float>(i % 8) * 3, 0, static_cast<float>(i / 8) * 3 + 2}, 5);
    st.s.f.Step(1);
    const int before = st.CashOnStreet();
    h->GetDamage(5, nullptr);
    const int n = st.CashOnStreet() - before;
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 4);
    ++seen[static_cast<size_t>(n)];
    // Every pickup lies within half a metre of the body, 0.1 m up.
    for (const auto& e : st.s.f.world.activeScene().entities())
      if (e->CompareTag("CashPickup") && !e->transform().parent()) {
        const Vector3 d = e->transform().position() - h->transform().position();
        if (std::abs(d.x) <= 0.5f && std::abs(d.z) <= 0.5f) {
          EXPECT_NEAR(d.y, 0.1f, 1e-3f);
        }
      }
  }
  EXPECT_EQ(seen[4], 0);
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[3], 0);
}

TEST(NPCHealth, APedestrianWithoutHealthDiesOnItsFirstHitWithoutAHitReaction) {
  Street st;
  NPCHealthManager* h = st.Pedestrian({3, 0, 0}, 0);
  int hits = 0;
  h->OnGetDamage.AddListener([&] { ++hits; });
  st.s.f.Step(2);
  h->GetDamage(1, &st.hero->transform());
  EXPECT_FALSE(h->alive());
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(st.wanted->killCount(), 1);
}

TEST(NPCHealth, TheDeadBodyBecomesARagdollThatFallsAndIsRemovedFifteenSecondsLater) {
  Street st;
  NPCHealthManager* h = st.Pedestrian({3, 0, 0}, 10);
  Entity& body = h->entity();
  Ref<Entity> alive = &body;
  st.s.f.StepSeconds(0.5f);
  Animator* anim = body.GetComponent<Animator>();
  Transform* hips = anim->GetBoneTransform(HumanBodyBones::Hips);
  Transform* head = anim->GetBoneTransform(HumanBodyBones::Head);
  ASSERT_TRUE(hips && head);
  EXPECT_TRUE(hips->entity().GetComponent<Rigidbody>()->isKinematic);
  EXPECT_FALSE(hips->entity().GetComponent<Collider>()->enabled());

  h->GetDamage(10, &st.hero->transform());
  EXPECT_TRUE(h->ragdollActive());
  EXPECT_FALSE(anim->enabled());
  EXPECT_FALSE(body.GetComponent<ThirdPersonCharacter>()->enabled());
  EXPECT_TRUE(body.GetComponent<Collider>()->isTrigger);
  EXPECT_FALSE(hips->entity().GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(head->entity().GetComponent<Collider>()->enabled());

  st.s.f.StepSeconds(3);
  // Lying on the floor, the head still on its neck.
  EXPECT_LT(head->position().y, 0.6f);
  EXPECT_GT(head->position().y, -0.05f);
  EXPECT_LT(Vector3::Distance(head->position(), hips->position()), 0.9f);
  Transform* knee = anim->GetBoneTransform(HumanBodyBones::LeftLowerLeg);
  Transform* thigh = anim->GetBoneTransform(HumanBodyBones::LeftUpperLeg);
  EXPECT_NEAR(Vector3::Distance(knee->position(), thigh->position()), 0.45f, 0.08f);

  st.s.f.StepSeconds(11.5f);  // 14.5 s after the death
  EXPECT_TRUE(alive);
  st.s.f.StepSeconds(0.7f);
  EXPECT_FALSE(alive);
}

TEST(NPCHealth, OnlyAVehicleFasterThanTenMetresPerSecondKillsOnContact) {
  struct Row {
    float speed;      // m/s of the car
    float runningAt;  // m/s of the pedestrian towards the car (0: standing)
  };
  // The last row meets at 12 m/s, but the car itself does 6: the pedestrian ran into it.
  for (const Row r : {Row{6, 0}, Row{10, 0}, Row{10.01f, 0}, Row{16, 0}, Row{6, 6}}) {
    const float speed = r.speed;
    SCOPED_TRACE(testing::Message() << "car " << speed << " m/s, pedestrian " << r.runningAt << " m/s");
    Street st;
    NPCHealthManager* h = st.Pedestrian({0, r.runningAt > 0 ? 0.05f : 0.0f, 5}, 100);
    Rigidbody* own = h->GetComponent<Rigidbody>();
    if (r.runningAt > 0) {
      // Floating just above the street with the motor off, so nothing slows the run.
      h->GetComponent<ThirdPersonCharacter>()->SetEnabled(false);
      own->useGravity = false;
    }
    Entity* car = st.s.f.Create("Car");
    car->tag = "Vehicle";
    car->transform().SetPosition({0, 0.8f, -2});
    auto* body = car->AddComponent<Rigidbody>();
    body->mass = 1200;
    body->useGravity = false;
    body->constraints = RigidbodyConstraints::FreezeRotation;
    car->AddComponent<BoxCollider>()->size = {1.8f, 1.4f, 4};
    st.s.f.Step(1);
    body->SetVelocity({0, 0, speed});
    if (r.runningAt > 0) own->SetVelocity({0, 0, -r.runningAt});
    st.s.f.StepSeconds(1.0f);
    if (r.runningAt > 0) {
      EXPECT_GT(own->velocity().z, 0) << "the two met: the car threw it back";
    }
    const bool fast = speed > 10;
    EXPECT_EQ(!h->alive(), fast);
    EXPECT_EQ(h->ragdollActive(), fast);
    EXPECT_EQ(st.wanted->killCount(), fast ? 1 : 0);
  }
}

TEST(NPCHealth, APedestrianLeavesThePopulationOnceAndOnlyIfItWasCountedIn) {
  Street st;
  AIContoller* pop = st.s.population;
  // Counted in, killed, then carried away by the distance despawn: subtracted once.
  Entity* counted = st.s.Pedestrian({3, 0, 0}, 10, true);
  // Placed by hand, never counted: its death leaves the count alone.
  Entity* extra = st.s.Pedestrian({-3, 0, 0}, 10, false);
  // Counted in and still alive when the despawn takes it: subtracted once too.
  Ref<Entity> walker = st.s.Pedestrian({0, 0, 3}, 10, true);
  st.s.f.Step(2);
  ASSERT_EQ(pop->currentHumans, 2);
  counted->GetComponent<NPCHealthManager>()->GetDamage(10, nullptr);
  EXPECT_EQ(pop->currentHumans, 1);
  extra->GetComponent<NPCHealthManager>()->GetDamage(10, nullptr);
  EXPECT_EQ(pop->currentHumans, 1);
  st.hero->GetComponent<Rigidbody>()->SetPosition({0, 0, 400});
  st.s.f.Step(3);
  EXPECT_FALSE(walker);
  EXPECT_EQ(pop->currentHumans, 0);
  EXPECT_EQ(st.wanted->killCount(), 2);
  // A count released more often than it was raised stays at zero.
  pop->ReleaseHuman();
  EXPECT_EQ(pop->currentHumans, 0);
}

TEST(NPCHealth, ACopsDeathLowersTheCopCountAndACiviliansTheCivilianCount) {
  Street st;
  Entity* cop = st.s.Pedestrian({3, 0, 0}, 10, false);
  auto* copDespawn = cop->GetComponent<DestroyGameObject>();
  copDespawn->cop = true;
  copDespawn->counted = true;
  st.wanted->currentNumberOfCopNpcsInScene = 1;
  Entity* civilian = st.s.Pedestrian({-3, 0, 0}, 10, true);
  st.s.f.Step(2);
  ASSERT_EQ(st.s.population->currentHumans, 1);
  cop->GetComponent<NPCHealthManager>()->GetDamage(10, nullptr);
  EXPECT_EQ(st.wanted->currentNumberOfCopNpcsInScene, 0);
  EXPECT_EQ(st.s.population->currentHumans, 1);
  civilian->GetComponent<NPCHealthManager>()->GetDamage(10, nullptr);
  EXPECT_EQ(st.wanted->currentNumberOfCopNpcsInScene, 0);
  EXPECT_EQ(st.s.population->currentHumans, 0);
  EXPECT_EQ(st.wanted->killCount(), 2);
}

}  // namespace
}  // namespace game::test
