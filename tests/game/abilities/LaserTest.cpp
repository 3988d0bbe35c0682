// The eye laser: 2 energy per second while fired, off at 0 energy, damage to a pedestrian it
// touches, the push and the damage lookup through a body on an ancestor, traffic cars losing
// their AI driver, the blocking states, the aim at the "Laser End" point on a miss, and the
// input released when the input component is switched off (getting into a vehicle).

#include <gtest/gtest.h>

#include "game/npc/NPCHealthManager.h"
#include "game/traffic/AIVehicle.h"
#include "tests/game/abilities/GrappleHeroScene.h"

namespace game::test {
namespace {

using namespace engine;

const Vector3 kEye{0, 1.6f, -3};

// A pedestrian-sized body 10 m ahead with the pedestrian health component.
NPCHealthManager* Pedestrian(GrappleHeroScene& s, Vector3 at = {0, 0, 10}) {
  Entity* e = s.f.Create("Pedestrian");
  e->SetLayer(GrappleHeroScene::kNpcLayer);
  e->transform().SetPosition(at);
  auto* rb = e->AddComponent<Rigidbody>();
  rb->mass = 70;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  auto* cap = e->AddComponent<CapsuleCollider>();
  cap->height = 1.8f;
  cap->radius = 0.3f;
  cap->center = {0, 0.9f, 0};
  auto* health = e->AddComponent<NPCHealthManager>();
  health->maxHealth = 100;
  return health;
}

TEST(LaserTest, FiringDrainsTwoEnergyPerSecondAndStopsAtZeroEnergy) {
  GrappleHeroScene s;
  s.Box("Wall", {0, 5, 20}, {20, 10, 1}, 0);
  s.Aim(kEye, {0, 1.6f, 19.5f});
  s.f.Step(5);
  s.Hold("Fire2", true);
  s.f.Step();
  ASSERT_NE(s.laser->beam(), nullptr);
  const float start = s.health->GetEnergy();
  s.f.StepSeconds(1);
  EXPECT_NEAR(start - s.health->GetEnergy(), 2.0f, 0.08f);
  // The beam starts at the head bone and points at the hit on the wall.
  const Transform& beam = s.laser->beam()->transform();
  const Vector3 head = s.animator->GetBoneTransform(HumanBodyBones::Head)->position();
  EXPECT_LT(Vector3::Distance(beam.position(), head), 0.05f);  // placed before the frame's pose
  EXPECT_GT(Vector3::Dot(beam.forward(), (Vector3{0, 1.6f, 19.5f} - head).normalized()), 0.999f);
  const BeamEffect* effect = s.laser->beam()->GetComponentInChildren<BeamEffect>();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->maxLength, s.laser->range);

  int frames = 0;
  while (s.laser->beam() && frames < 200) {
    s.f.Step();
    ++frames;
  }
  EXPECT_EQ(s.laser->beam(), nullptr) << "the beam outlived the energy";
  EXPECT_NEAR(frames / 30.0f, 4.0f, 0.15f) << "10 energy lasts 5 s in all";
  EXPECT_LE(s.health->GetEnergy(), 0.0f);
  EXPECT_FALSE(s.laser->input()) << "an empty laser clears its input";

  // Held on, it stays off; released, the energy comes back after the regain delay.
  s.f.StepSeconds(1);
  EXPECT_EQ(s.laser->beam(), nullptr);
  s.Hold("Fire2", false);
  s.f.StepSeconds(3);
  EXPECT_GT(s.health->GetEnergy(), 1.0f);
}

TEST(LaserTest, TheBeamDamagesAndPushesAPedestrianItTouches) {
  GrappleHeroScene s;
  NPCHealthManager* npc = Pedestrian(s);
  s.Aim(kEye, {0, 1.2f, 10});
  s.f.Step(5);
  const float z0 = npc->transform().position().z;
  s.Hold("Fire2", true);
  s.f.StepSeconds(1);
  EXPECT_NEAR(npc->GetCurrentHealth(), 100 - s.laser->damage, 3.0f);
  EXPECT_GT(npc->transform().position().z, z0 + 0.05f) << "not pushed away from the beam";
  s.Hold("Fire2", false);
  s.f.Step();
  const float after = npc->GetCurrentHealth();
  s.f.StepSeconds(0.5f);
  EXPECT_EQ(npc->GetCurrentHealth(), after) << "damage without the beam";
}

// A collider on a child of a body: the push goes to the ancestor's body, and the damage lookup is
// made on the body's entity only, so a health component on the hit child takes nothing.
TEST(LaserTest, AHitOnAChildColliderPushesTheAncestorsBodyAndLooksForDamageOnIt) {
  GrappleHeroScene s;
  Entity* crate = s.f.Create("Crate");
  crate->transform().SetPosition({0, 0.5f, 10});
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->mass = 10;
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  Entity* part = s.f.Create("Part");
  part->transform().SetParent(&crate->transform(), false);
  part->AddComponent<BoxCollider>()->size = {1, 1, 1};
  NPCHealthManager* partHealth = part->AddComponent<NPCHealthManager>();
  s.Aim(kEye, {0, 0.5f, 9.5f});
  s.f.Step(5);
  s.Hold("Fire2", true);
  s.f.StepSeconds(1);
  EXPECT_GT(rb->velocity().z, 0.5f);
  EXPECT_EQ(partHealth->GetCurrentHealth(), partHealth->maxHealth);
}

TEST(LaserTest, ATrafficCarTouchedByTheBeamLosesItsAIDriver) {
  GrappleHeroScene s;
  Entity* car = s.f.Create("Car");
  car->SetLayer(GrappleHeroScene::kVehicleLayer);
  car->transform().SetPosition({0, 0.8f, 12});
  car->AddComponent<Rigidbody>()->mass = 1200;
  car->AddComponent<BoxCollider>()->size = {2, 1.5f, 4};
  auto* ai = car->AddComponent<AIVehicle>();
  ai->vehicleStatus = VehicleStatus::AI;
  s.Aim(kEye, {0, 1, 10});
  s.f.Step(3);
  ASSERT_EQ(ai->vehicleStatus, VehicleStatus::AI);
  s.Hold("Fire2", true);
  s.f.Step(2);
  EXPECT_EQ(ai->vehicleStatus, VehicleStatus::EmptyOn);
  EXPECT_TRUE(ai->AIBrake);
  EXPECT_EQ(ai->AIAccel, 0);
}

TEST(LaserTest, SprintingOrHoldingAWeaponKeepsTheBeamOffAndTheEnergyComingBack) {
  for (const bool sprint : {true, false}) {
    SCOPED_TRACE(sprint ? "sprinting" : "holding a weapon");
    GrappleHeroScene s;
    s.Aim(kEye, {0, 1.6f, 30});
    s.f.Step(5);
    s.health->ConsumeEnergy(4);  // 6 left
    s.f.StepSeconds(2.2f);       // past the regain delay
    if (sprint) {
      s.Hold("Sprint", true);
    }
    const float before = s.health->GetEnergy();
    s.Hold("Fire2", true);
    for (int i = 0; i < 15; ++i) {
      if (!sprint) s.animator->SetBool("isHoldingWeapon", true);
      s.f.Step();
      EXPECT_EQ(s.laser->beam(), nullptr);
    }
    EXPECT_GT(s.health->GetEnergy(), before + 0.5f);
  }
}

TEST(LaserTest, ABeamThatHitsNothingPointsAtTheLaserEndRangeMetresAheadOfTheCamera) {
  GrappleHeroScene s;
  s.Aim(kEye, {0, 20, 50});
  s.f.Step(3);
  s.Hold("Fire2", true);
  s.f.Step(2);
  ASSERT_NE(s.laser->beam(), nullptr);
  const Transform* end = s.laser->laserEnd();
  ASSERT_NE(end, nullptr);
  const Transform& ct = s.camera->transform();
  EXPECT_LT(Vector3::Distance(end->position(), ct.position() + ct.forward() * s.laser->range), 1e-3f);
  const Transform& beam = s.laser->beam()->transform();
  EXPECT_GT(Vector3::Dot(beam.forward(), (end->position() - beam.position()).normalized()), 0.9999f);
  // The hero faces the camera's heading, upright.
  EXPECT_NEAR(s.hero->transform().eulerAngles().y, ct.eulerAngles().y, 0.01f);
  EXPECT_NEAR(s.hero->transform().eulerAngles().x, 0, 0.01f);
}

// Getting into a vehicle switches the input component off while "Fire2" may still be held.
TEST(LaserTest, SwitchingTheInputComponentOffReleasesAHeldLaser) {
  GrappleHeroScene s;
  s.Aim(kEye, {0, 1.6f, 30});
  s.f.Step(3);
  s.Hold("Fire2", true);
  s.f.Step(2);
  ASSERT_NE(s.laser->beam(), nullptr);
  s.others->SetEnabled(false);
  s.f.Step();
  EXPECT_EQ(s.laser->beam(), nullptr);
  EXPECT_FALSE(s.laser->input());
  const float energy = s.health->GetEnergy();
  s.f.StepSeconds(1);
  EXPECT_EQ(s.laser->beam(), nullptr);
  EXPECT_GE(s.health->GetEnergy(), energy);
}

}  // namespace
}  // namespace game::test
