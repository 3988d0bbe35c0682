// Cop car pursuit: the car placed above the far end of its route, the brake within 15 m of the
// route's start with one arrival, the cop asked out 3 s and attacking 6 s after the brake (a
// rider 5 s), a car without route that leaves and gives its count back, a driver lost on the
// way, the real police car driving its route to the hero and its cop getting out, and a second
// police car on the same route that stops behind the first and lets its cop out too.

#include <gtest/gtest.h>

#include <cmath>

#include "PathFindingScene.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "game/npc/AIBehaviour.h"
#include "game/npc/CopVehicleAI.h"
#include "game/npc/WantedLevelManager.h"
#include "game/traffic/AIVehicle.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/vehicles/BikeComponents.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// A straight two-way street along z with a node every 16 m, the hero on its pavement at z = 0
// looking at it, and the scene's route search (8 steps).
class CopVehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    Random::InitState(7);
    MakeRoad(f, {0, 0, 0}, {120, 1, 420});
    street = MakePath("Path-1", Line({0, 0, -160}, {0, 0, 160}, 16), nullptr, nullptr);
    MakeFindable(street);
    Activate({}, {&street});
    player = f.Create("Player");
    player->tag = "Player";
    player->transform().SetPositionAndRotation({9, 0, 0}, Quaternion::Euler(0, 270, 0));
    pathFinding = MakePathFinding(f);
    f.Step();
    Log::Clear();  // the street's open ends are reported once; not under test
  }

  struct Bare {
    Entity* car = nullptr;
    AIVehicle* ai = nullptr;
    CopVehicleAI* cop = nullptr;
    Entity* driver = nullptr;
    AIBehaviour* behaviour = nullptr;
    DriveVehicle* drive = nullptr;
  };
  /// A vehicle with only the parts the pursuit talks to (no dynamics: it stays where it is put)
  /// and a cop whose behaviour does not run by itself, so the pursuit's writes stand as made.
  Bare MakeBare(bool bike) {
    Bare b;
    b.driver = f.Create("Cop");
    b.behaviour = b.driver->AddComponent<AIBehaviour>();
    b.behaviour->SetEnabled(false);
    b.drive = b.driver->AddComponent<DriveVehicle>();
    b.drive->agentType = AgentType::NPC;
    b.drive->drive = false;
    b.car = f.Create("CopCar");
    b.ai = b.car->AddComponent<AIVehicle>();
    b.ai->vehicleStatus = VehicleStatus::AI;
    if (bike) b.car->AddComponent<BikeComponents>();
    else b.car->AddComponent<CarComponents>();
    b.cop = b.car->AddComponent<CopVehicleAI>();
    b.cop->driver = &b.driver->transform();
    return b;
  }

  engine::test::SceneFixture f;
  BuiltPath street;
  Entity* player = nullptr;
  PathFinding* pathFinding = nullptr;
};

TEST_F(CopVehicleTest, TheCarStartsTwoMetresAboveTheRoutesFarEndOffsetAtMostTwoMetresAndDrivesItBack) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Random::InitState(static_cast<uint32_t>(seed));
    Bare b = MakeBare(false);
    b.ai->vehicleStatus = VehicleStatus::EmptyOn;  // the driver does not take the next node yet
    f.Step();
    ASSERT_TRUE(b.cop->routed());
    Transform* start = pathFinding->startNode();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(b.cop->routeStart(), start) << "the route begins at the node nearest the hero";
    Transform* far = b.ai->currentNode.get();
    ASSERT_NE(far, nullptr);
    for (const Ref<Transform>& n : b.cop->nodes) EXPECT_NE(n.get(), far) << "the far end is taken off the route";
    EXPECT_EQ(b.cop->nodes.size(), 7u);
    const Vector3 d = b.car->transform().position() - far->position();
    EXPECT_FLOAT_EQ(d.y, CopVehicleAI::kSpawnHeight);
    for (float side : {d.x, d.z}) {
      EXPECT_GE(side, -2.0f);
      EXPECT_LE(side, 1.0f);
      EXPECT_FLOAT_EQ(side, std::round(side));
    }
    EXPECT_GT(Vector3::Distance(far->position(), start->position()), 100) << "seven node steps away";
    f.world.Destroy(b.car);
    f.world.Destroy(b.driver);
    f.Step();
  }
}

TEST_F(CopVehicleTest, JustInside15MetresTheCarBrakesOnceAndItsCopIsAskedOutAt3SecondsAndAttacksAt6) {
  struct Case {
    bool bike;
    float distance;  // m from the route's start
    bool brakes;
    float askedOut;  // s after the brake; 0 = never
    float attacks;   // s after the brake
  } cases[] = {
      {false, 14.9f, true, 3, 6},
      {false, 15.0f, false, 0, 0},
      {true, 14.9f, true, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.bike ? "bike" : "car") << " at " << c.distance << " m");
    Bare b = MakeBare(c.bike);
    f.Step();
    ASSERT_TRUE(b.cop->routed());
    Transform* start = b.cop->routeStart();
    b.car->transform().SetPosition(start->position() + Vector3{c.distance, 0, 0});
    b.ai->AIActive = false;  // the driver's own walk is not under test here
    f.Step();
    EXPECT_EQ(b.ai->forceBrake, c.brakes);
    EXPECT_EQ(b.cop->arrived(), c.brakes);
    if (!c.brakes) {
      f.StepSeconds(8);
      EXPECT_FALSE(b.ai->forceBrake) << "keeps driving";
      EXPECT_FALSE(b.drive->drive);
      EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
    } else {
      // Sampled a tenth of a second either side of each moment.
      float t = 0;
      auto stepTo = [&](float s) {
        f.StepSeconds(s - t);
        t = s;
      };
      const float out = c.askedOut > 0 ? c.askedOut : 10;
      stepTo(std::min(out, c.attacks) - 0.1f);
      EXPECT_FALSE(b.drive->drive);
      EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
      if (c.askedOut > 0) {
        stepTo(c.askedOut + 0.1f);
        EXPECT_TRUE(b.drive->drive) << "asked to get out (the car's driving flag)";
        EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
        stepTo(c.attacks - 0.1f);
        EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
      }
      stepTo(c.attacks + 0.1f);
      EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Insane);
      if (c.askedOut == 0) {
        EXPECT_FALSE(b.drive->drive) << "nobody is asked off a bike";
      }
      // The routine ran once: calmed down by hand, the cop stays calm while the car stands there.
      b.behaviour->agentCurrentState = AgentState::Normal;
      b.drive->drive = false;
      stepTo(t + 10);
      EXPECT_EQ(b.behaviour->agentCurrentState, AgentState::Normal);
      EXPECT_FALSE(b.drive->drive);
      EXPECT_TRUE(b.ai->forceBrake) << "the brake is never released";
    }
    f.world.Destroy(b.car);
    f.world.Destroy(b.driver);
    f.Step();
  }
}

TEST_F(CopVehicleTest, ACarHeldUpNearTheRoutesStartFor3SecondsArrivesThereFartherOutItWaits) {
  // The driver brakes for the hero standing in front of it (as at a light or behind a stopped
  // car); the car itself does not move (no dynamics).
  struct Case {
    float distance;  // m from the route's start
    float held;      // s held up
    bool arrives;
  } cases[] = {{20, 2.7f, false}, {20, 3.3f, true}, {CopVehicleAI::kQueueRange + 5, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m, held " << c.held << " s");
    Bare b = MakeBare(false);
    f.Step();
    ASSERT_TRUE(b.cop->routed());
    const Vector3 at = b.cop->routeStart()->position() + Vector3{0, 0, c.distance};
    b.car->transform().SetPositionAndRotation(at, Quaternion::Euler(0, 180, 0));
    const Vector3 heroWas = player->transform().position();
    player->transform().SetPosition(at + Vector3{0, 0, -3});
    f.StepSeconds(c.held);
    EXPECT_TRUE(b.ai->AIBrake) << "held up";
    EXPECT_EQ(b.cop->arrived(), c.arrives);
    EXPECT_EQ(b.ai->forceBrake, c.arrives);
    player->transform().SetPosition(heroWas);
    f.world.Destroy(b.car);
    f.world.Destroy(b.driver);
    f.Step();
  }
}

TEST_F(CopVehicleTest, ACopLostBeforeTheArrivalRoutineEndsIsSkippedWithoutErrors) {
  struct Case {
    const char* what;
    float destroyAt;   // s after the brake the cop is removed; < 0 = never
    bool behaviour;    // the cop has a behaviour component
  } cases[] = {{"killed before being asked out", 1, true},
               {"killed between out and attack", 4, true},
               {"a driver without behaviour", -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bare b = MakeBare(false);
    if (!c.behaviour) f.world.Destroy(b.behaviour);
    f.Step();
    b.ai->AIActive = false;
    b.car->transform().SetPosition(b.cop->routeStart()->position() + Vector3{5, 0, 0});
    if (c.destroyAt >= 0) {
      f.StepSeconds(c.destroyAt);
      f.world.Destroy(b.driver);
      f.StepSeconds(7 - c.destroyAt);
    } else {
      f.StepSeconds(7);
      EXPECT_TRUE(b.drive->drive) << "still asked out";
    }
    EXPECT_TRUE(b.cop->arrived());
    EXPECT_EQ(LogLines(LogLevel::Error), 0) << (Log::Lines().empty() ? "" : Log::Lines().back().text);
    f.world.Destroy(b.car);
    if (c.destroyAt < 0) f.world.Destroy(b.driver);
    f.Step();
  }
}

TEST_F(CopVehicleTest, ACarWithoutRouteLeavesTheSceneAndGivesBackItsPlaceInTheCopCarCount) {
  auto* wanted = f.Create("Wanted")->AddComponent<WantedLevelManager>();
  struct Case {
    const char* what;
    bool token;  // the car carries the count token of the population
  } cases[] = {{"no node in sight, with its count token", true}, {"no node in sight, no token", false}};
  // A wall along the pavement hides the street from the hero.
  Entity* wall = f.Create("Wall");
  wall->transform().SetPosition({5, 2, 0});
  wall->AddComponent<BoxCollider>()->size = {0.5f, 4, 400};
  f.Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log::Clear();
    wanted->currentNumberOfCopVehiclesInScene = 2;
    Bare b = MakeBare(false);
    if (c.token) {
      auto* token = b.car->AddComponent<DestroyGameObject>();
      token->vehicle = token->cop = token->counted = true;
      token->clearDistance = 1000;
    }
    const uint32_t id = b.car->instanceId();
    Ref<CopVehicleAI> cop(b.cop);  // the car may go within the first frame
    Ref<Entity> driver(b.driver);
    f.Step();
    EXPECT_FALSE(cop && cop->routed());
    f.Step(30);
    EXPECT_EQ(f.world.FindByInstanceId(id), nullptr) << "removed";
    EXPECT_EQ(wanted->currentNumberOfCopVehiclesInScene, 1) << "its place given back once";
    EXPECT_EQ(LogLines(LogLevel::Warning, "no route"), 1);
    EXPECT_EQ(LogLines(LogLevel::Error), 0) << "no per-frame complaints from a routeless driver";
    f.world.Destroy(driver.get());
    f.Step();
  }
}

TEST_F(CopVehicleTest, ThePoliceCarDrivesItsRouteToTheHeroBrakesWithin15MetresAndItsCopGetsOutAndAttacks) {
  auto tmpl = TemplateLibrary::Get().Find("Car_Cop");
  ASSERT_TRUE(tmpl);
  bool both[2] = {false, false};
  for (int seed : {3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    Random::InitState(static_cast<uint32_t>(seed));
    Entity* car = f.world.Instantiate(*tmpl);
    auto* cop = car->GetComponent<CopVehicleAI>();
    auto* ai = car->GetComponent<AIVehicle>();
    ASSERT_TRUE(cop && ai);
    f.Step();
    ASSERT_TRUE(cop->routed());
    Transform* start = cop->routeStart();
    both[car->transform().position().z > 0 ? 1 : 0] = true;
    ASSERT_TRUE(ai->horn && ai->horn->isPlaying() && ai->horn->loop) << "the siren loops";
    Ref<Transform> driver = car->GetComponent<CarComponents>()->driver;
    ASSERT_TRUE(driver) << "a cop at the wheel";
    float braked = -1, distanceAtBrake = 0;
    for (int frame = 0; frame < 30 * 40 && braked < 0; ++frame) {
      f.Step();
      if (ai->forceBrake) {
        braked = static_cast<float>(frame) / 30.0f;
        distanceAtBrake = Vector3::Distance(car->transform().position(), start->position());
      }
    }
    ASSERT_GE(braked, 0) << "arrived within 40 s";
    // Measured on the drawn (interpolated) pose after the frame: within one frame's travel of 15 m.
    EXPECT_NEAR(distanceAtBrake, CopVehicleAI::kArrivalDistance, 0.6f) << "braked as it came within 15 m";
    f.StepSeconds(6.2f);
    auto* body = car->GetComponent<Rigidbody>();
    EXPECT_LT(body->velocity().magnitude(), 1.0f) << "parked";
    EXPECT_LT(Vector3::Distance(car->transform().position(), start->position()), CopVehicleAI::kArrivalDistance);
    ASSERT_TRUE(driver);
    auto* dv = driver->entity().GetComponent<DriveVehicle>();
    EXPECT_FALSE(dv->inVehicle()) << "the cop got out";
    EXPECT_EQ(driver->parent(), nullptr);
    EXPECT_NE(driver->entity().GetComponent<AIBehaviour>()->agentCurrentState, AgentState::Normal) << "attacking";
    f.world.Destroy(&driver->entity());
    f.world.Destroy(car);
    f.Step();
  }
  EXPECT_TRUE(both[0] && both[1]) << "routes in both directions were driven";
  EXPECT_EQ(LogLines(LogLevel::Error), 0);
}

TEST_F(CopVehicleTest, ASecondPoliceCarOnTheSameRouteStopsBehindTheFirstAndItsCopGetsOutToo) {
  auto tmpl = TemplateLibrary::Get().Find("Car_Cop");
  ASSERT_TRUE(tmpl);
  struct Pursuer {
    Ref<Entity> car;
    Ref<CopVehicleAI> cop;
    Ref<Transform> driver;
  };
  // The same seed gives both cars the same route and the same start; the second one sets off
  // when the first has cleared the start.
  auto spawn = [&]() {
    Random::InitState(5);
    Pursuer p;
    p.car = f.world.Instantiate(*tmpl);
    p.cop = p.car->GetComponent<CopVehicleAI>();
    f.Step();
    p.driver = p.car->GetComponent<CarComponents>()->driver;
    return p;
  };
  Pursuer first = spawn();
  f.StepSeconds(4);
  Pursuer second = spawn();
  ASSERT_TRUE(first.cop->routed() && second.cop->routed());
  ASSERT_EQ(first.cop->routeStart(), second.cop->routeStart()) << "one route for both";
  ASSERT_TRUE(first.driver && second.driver);
  const Vector3 hero = player->transform().position();
  // Without the queue rule the second car runs into the stuck routine behind the first: it backs
  // off and noses in again until it happens to come within 15 m of the route's start.
  auto* secondDriver = second.car->GetComponent<AIVehicle>();
  bool backedOff = false;
  for (int frame = 0; frame < 30 * 60 && !(first.cop->arrived() && second.cop->arrived()); ++frame) {
    f.Step();
    if (!second.cop->arrived() && secondDriver->reversing()) backedOff = true;
  }
  ASSERT_TRUE(first.cop->arrived()) << "the first car arrived within a minute";
  ASSERT_TRUE(second.cop->arrived()) << "so did the one behind it";
  EXPECT_LT(Vector3::Distance(second.car->transform().position(), first.car->transform().position()), 2 * CopVehicleAI::kQueueGap)
      << "it stopped behind the first";
  EXPECT_FALSE(backedOff) << "without backing off first";
  f.StepSeconds(12);
  for (Pursuer* p : {&first, &second}) {
    SCOPED_TRACE(p == &first ? "first" : "second");
    ASSERT_TRUE(p->driver);
    EXPECT_FALSE(p->driver->entity().GetComponent<DriveVehicle>()->inVehicle()) << "its cop got out";
    EXPECT_NE(p->driver->entity().GetComponent<AIBehaviour>()->agentCurrentState, AgentState::Normal) << "attacking";
    EXPECT_LT(Vector3::Distance(p->driver->position(), hero), 6) << "and came to the hero";
  }
  EXPECT_EQ(LogLines(LogLevel::Error), 0);
}

}  // namespace
