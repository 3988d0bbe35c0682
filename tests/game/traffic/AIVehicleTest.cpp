// The AI driver: junction choices, lane offsets, braking for the player, broken links, and, on
// a test road with the sedan template, stopping at a red light (with a second car queueing
// behind) and reversing out when stuck in front of a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <vector>

#include "../vehicles/CarFixture.h"
#include "WayNetworkBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "game/traffic/ICopRoute.h"
#include "game/traffic/PlaceOnWay.h"
#include "game/traffic/TripRecorder.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

int LogCount(const std::string& needle) {
  int n = 0;
  for (const LogLine& l : Log::Lines()) n += l.text.find(needle) != std::string::npos;
  return n;
}

// A junction with four ways, each the end of a short path; `driver` stands at the junction
// having arrived by way `from`.
struct Star {
  Entity* junction = nullptr;
  WaysControl* control = nullptr;
  BuiltPath paths[4];
  AIVehicle* driver = nullptr;
};

Star MakeStar(engine::test::SceneFixture& f) {
  Star s;
  s.junction = MakeJunction("Junction", {0, 0, 0});
  s.control = s.junction->GetComponent<WaysControl>();
  const Vector3 dirs[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  for (int k = 0; k < 4; ++k) {
    // Ways 1 and 2 start at the junction (node "1"); ways 3 and 4 end there.
    const bool starts = k < 2;
    const Vector3 near = dirs[k] * 12, far = dirs[k] * 52;
    s.paths[k] = starts ? MakePath("Path-" + std::to_string(k + 1), Line(near, far, 20), s.junction, nullptr)
                        : MakePath("Path-" + std::to_string(k + 1), Line(far, near, 20), nullptr, s.junction);
  }
  s.control->ways = 4;
  s.control->way1 = s.paths[0].first();
  s.control->way2 = s.paths[1].first();
  s.control->way3 = s.paths[2].last();
  s.control->way4 = s.paths[3].last();
  s.control->way1Mode = s.control->way2Mode = s.control->way3Mode = 1;
  s.control->way4Mode = 0;
  Activate({s.junction}, {&s.paths[0], &s.paths[1], &s.paths[2], &s.paths[3]});
  Entity* car = f.Create("Driver");
  s.driver = car->AddComponent<AIVehicle>();
  s.driver->vehicleStatus = VehicleStatus::EmptyOff;  // driven by hand here
  s.driver->currentNode = &s.junction->transform();
  return s;
}

TEST(AIVehicleJunction, AWayIsNeverTheOneArrivedByAndEveryOtherOneIsTaken) {
  engine::test::SceneFixture f;
  Random::InitState(11);
  Star s = MakeStar(f);
  s.control->ways = 3;
  s.driver->lastNode = s.control->way2;  // arrived by way 2
  std::map<Transform*, int> taken;
  for (int i = 0; i < 300; ++i) taken[s.driver->RandomWay(&s.junction->transform(), s.control->ways)]++;
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_GT(taken[s.control->way1.get()], 100);
  EXPECT_GT(taken[s.control->way3.get()], 100);
  EXPECT_EQ(taken.count(s.control->way2.get()), 0u);
  EXPECT_EQ(taken.count(s.control->way4.get()), 0u) << "only ways 1 … ways are offered";

  // Leaving by way 3 (the last node of its path) walks the path backwards; by way 1 forwards.
  s.driver->lastNode = s.control->way1;
  s.control->ways = 4;
  s.control->way2 = nullptr;  // an unset way is never taken
  std::set<int> moves;
  for (int i = 0; i < 100; ++i) {
    Transform* w = s.driver->RandomWay(&s.junction->transform(), 4);
    ASSERT_TRUE(w == s.control->way3.get() || w == s.control->way4.get());
    moves.insert(static_cast<int>(s.driver->wayMove));
    EXPECT_EQ(s.driver->wayMove, WayMove::Left);
    EXPECT_EQ(s.driver->myStatue, "NextPoint");
    EXPECT_EQ(s.driver->oneWay, w == s.control->way4.get()) << "way mode 0 is one-way";
  }
}

TEST(AIVehicleJunction, AJunctionWithNoOtherWayTurnsTheCarBackAndSaysSoOnce) {
  engine::test::SceneFixture f;
  Star s = MakeStar(f);
  s.control->ways = 1;
  s.driver->lastNode = s.control->way1;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.driver->RandomWay(&s.junction->transform(), 1), s.control->way1.get());
  EXPECT_EQ(s.driver->wayMove, WayMove::Right) << "back along the path it came from";
  EXPECT_EQ(LogCount("offers no way out"), 1);
  // More ways than slots are read as four.
  s.driver->lastNode = s.control->way4;
  Transform* w = s.driver->RandomWay(&s.junction->transform(), 9);
  EXPECT_TRUE(w == s.control->way1.get() || w == s.control->way2.get() || w == s.control->way3.get());
}

// The cop pursuit as the driver sees it: a planned list of nodes.
class RouteProbe : public Component, public ICopRoute {
 public:
  std::vector<Ref<Transform>> route;
  std::vector<Ref<Transform>>& RouteNodes() override { return route; }
};

TEST(AIVehicleJunction, ACopCarLeavesByTheWayOnItsRouteAndWaitsOnlyHalfASecondWhenStuck) {
  engine::test::SceneFixture f;
  RegisterType<RouteProbe>();
  Star s = MakeStar(f);
  Entity* cop = &s.driver->entity();
  auto* route = cop->AddComponent<RouteProbe>();
  route->route = {s.control->way3, &s.paths[2].nodes[1]->transform()};
  auto* siren = cop->AddComponent<AudioSource>();
  siren->playOnAwake = false;
  s.driver->horn = siren;
  s.driver->vehicleStatus = VehicleStatus::AI;
  s.driver->lastNode = s.control->way1;
  s.driver->nextNode = &s.junction->transform();
  f.Step();  // Start: it is a cop car, its siren loops
  ASSERT_TRUE(s.driver->isCopCar());
  EXPECT_TRUE(siren->loop);
  s.driver->AIControl();
  EXPECT_EQ(s.driver->nextNode.get(), s.control->way3.get()) << "the route's way, not a random one";
  EXPECT_EQ(route->route.size(), 1u) << "taken off the route";
  // In front of a wall: the stand-still is half a second, whatever was drawn.
  Entity* wall = f.Create("Wall");
  wall->transform().SetPosition(cop->transform().position() + Vector3{0, 0, 3});
  wall->AddComponent<BoxCollider>()->size = {20, 4, 1};
  s.driver->raycastPoint = &cop->transform();
  s.driver->layerMask = LayerMask(~0u);
  f.Step();
  EXPECT_TRUE(s.driver->stuck());
  EXPECT_LE(s.driver->stuckWaitLeft(), 0.5f);
  EXPECT_GT(s.driver->stuckWaitLeft(), 0.4f);
}

TEST(AIVehicleLane, TwoWayOffsetsStayRightOfTheLineWithinTwentyMetresAndOneWayOnesSpanTheRoad) {
  engine::test::SceneFixture f;
  Random::InitState(5);
  BuiltPath p = MakePath("Path-1", Line({0, 0, 0}, {0, 0, 40}, 20), nullptr, nullptr, 25);
  p.node(1)->widthDistance = 4;
  Activate({}, {&p});
  AIVehicle* ai = f.Create("Car")->AddComponent<AIVehicle>();
  std::set<float> drawn;
  for (int i = 0; i < 20; ++i) {
    ai->widthDistanceRefrash(p.node(0));  // width 25: clamped to 20, so a new draw every time
    EXPECT_GE(ai->widthDistance, 3);
    EXPECT_LE(ai->widthDistance, 20);
    drawn.insert(ai->widthDistance);
  }
  EXPECT_GT(drawn.size(), 15u);
  ai->widthDistanceRefrash(p.node(1));
  const float kept = ai->widthDistance;
  EXPECT_GE(kept, 3);
  EXPECT_LE(kept, 4) << "a narrow lane still keeps 3 m from the line";
  ai->widthDistanceRefrash(p.node(1));
  EXPECT_EQ(ai->widthDistance, kept) << "same width, same offset";
  ai->oneWay = true;
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 50; ++i) {
    ai->maxWidthDistance = 0;
    ai->widthDistanceRefrash(p.node(1));
    lo = std::min(lo, ai->widthDistance);
    hi = std::max(hi, ai->widthDistance);
  }
  EXPECT_LT(lo, -2);
  EXPECT_GT(hi, 2);
  EXPECT_GE(lo, -4);
  EXPECT_LE(hi, 4);
}

class AIVehicleOnRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    Input::Reset();
    Random::InitState(3);
    MakeRoad(f, {0, 0, 0}, {60, 1, 500});
    player = f.Create("Player");
    player->tag = "Player";
    player->transform().SetPosition({25, 0, 0});
  }
  Car PlaceCar(const std::string& node, WayMove move = WayMove::Right) {
    Car c = SpawnCar("Car_Sedan", {0, 2, 0}, 0, VehicleStatus::AI);
    auto* place = c.root->AddComponent<PlaceOnWay>();  // (finds nothing yet: no node named)
    place->node = node;
    place->wayMove = move;
    EXPECT_TRUE(place->Place()) << node;
    c.root->AddComponent<TripRecorder>();
    return c;
  }
  engine::test::SceneFixture f;
  Entity* player = nullptr;
};

TEST_F(AIVehicleOnRoad, ACarStopsBeforeARedWayNodeAndTheCarBehindQueuesThenBothGoOnGreen) {
  // South to north: Path-1 ends at the junction (way 1, red first), Path-2 leaves it (way 2).
  Entity* j = MakeJunction("Junction", {0, 0, 0});
  Entity* end = MakeJunction("End", {0, 0, 230});
  BuiltPath in = MakePath("Path-1", Line({0, 0, -210}, {0, 0, -12}, 22), nullptr, j);
  BuiltPath out = MakePath("Path-2", Line({0, 0, 12}, {0, 0, 210}, 22), j, end);
  auto* wc = j->GetComponent<WaysControl>();
  wc->ways = 2;
  wc->way1 = in.last();
  wc->way2 = out.first();
  wc->way1Mode = wc->way2Mode = 1;
  wc->TCActive = true;
  wc->trafficNumbers = {2, 1};  // phase 1: way 2 green (way 1 red); phase 2: way 1 green
  wc->TrafficWays = 2;
  wc->TrafficTime = 40;
  auto* ec = end->GetComponent<WaysControl>();
  ec->ways = 1;
  ec->way1 = out.last();
  ec->way1Mode = 1;
  Activate({j, end}, {&in, &out});
  Car lead = PlaceCar("Path-1/4");
  Car follower = PlaceCar("Path-1/2");
  ASSERT_TRUE(lead.ai->currentNode);
  const float wayNodeZ = in.last()->position().z;

  f.StepSeconds(36);  // red for 40 s: both are standing by now
  EXPECT_EQ(in.node(in.nodes.size() - 1)->trafficMode, TrafficMode::Stop);
  EXPECT_TRUE(lead.ai->trafficStop);
  EXPECT_TRUE(lead.ai->AIBrake);
  EXPECT_LT(lead.control->speed, 1);
  const float front = lead.ai->raycastPoint->position().z;
  EXPECT_LT(front, wayNodeZ) << "stopped before the red way node";
  EXPECT_GT(front, wayNodeZ - 12);
  const float gap = lead.root->transform().position().z - follower.root->transform().position().z;
  EXPECT_GT(gap, 4.5f) << "the follower queues behind, not into it";
  EXPECT_LT(gap, 30) << "close behind";
  EXPECT_EQ(follower.root->GetComponent<TripRecorder>()->maxCarPenetration, 0);
  // Held brakes, no torque, no new steering: the waiting car's body sleeps until the light
  // changes (the follower, within 5 m of it, runs its stuck routine and keeps steering).
  EXPECT_TRUE(lead.body->IsSleeping());

  f.StepSeconds(24);  // amber at 40 s, green for way 1 from 43 s
  EXPECT_GT(lead.root->transform().position().z, 20) << "through the junction on green";
  EXPECT_GT(follower.root->transform().position().z, wayNodeZ);
  for (Car* c : {&lead, &follower}) {
    const TripRecorder* r = c->root->GetComponent<TripRecorder>();
    EXPECT_GT(r->minUpright, 0.95f);
    EXPECT_EQ(r->offRoadSteps, 0);
  }
}

TEST_F(AIVehicleOnRoad, ACarStuckInFrontOfAWallHonksWaitsBrakesAndReversesUntilItsRaysAreClear) {
  BuiltPath p = MakePath("Path-1", Line({0, 0, -200}, {0, 0, 200}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car car = PlaceCar("Path-1/5");  // at z = −120, heading north
  player->transform().SetPosition({25, 0, -120});  // near: the car casts its rays every frame
  // A wall across the road, 4 m ahead of the ray point.
  const float wallZ = car.ai->raycastPoint->position().z + 4;
  Entity* wall = f.Create("Wall");
  wall->transform().SetPosition({0, 1.5f, wallZ + 0.5f});
  wall->AddComponent<BoxCollider>()->size = {40, 3, 1};
  f.Step();
  ASSERT_TRUE(car.ai->stuck()) << "the centre ray hits within 5 m";
  EXPECT_TRUE(car.control->carSounds.horn->isPlaying()) << "it honks";
  const float wait = car.ai->stuckWaitLeft();
  EXPECT_GE(wait, 2);
  EXPECT_LE(wait, 10);
  // Standing while the wait runs down, then one more second of braking, then reversing.
  float reverseAt = -1, clearAt = -1, minZ = 1e9f;
  for (int i = 0; i < 30 * 30; ++i) {
    f.Step();
    const float t = static_cast<float>(i + 1) / 30.0f;
    if (car.ai->stuckWaitLeft() > 0) {
      EXPECT_EQ(car.ai->AIAccel, 0) << "standing while it waits, t=" << t;
    }
    if (reverseAt < 0 && car.ai->reversing()) reverseAt = t;
    if (reverseAt >= 0 && clearAt < 0 && !car.ai->stuck()) clearAt = t;
    minZ = std::min(minZ, car.ai->raycastPoint->position().z);
    if (clearAt > 0) break;
  }
  EXPECT_NEAR(reverseAt, wait + 1, 0.2f);
  ASSERT_GT(clearAt, 0) << "out of the stuck routine";
  const float reach = 10 * car.ai->rayCastLentgh;  // the centre ray
  EXPECT_LT(minZ, wallZ - reach) << "it backed away until nothing was within its rays";
  EXPECT_EQ(car.root->GetComponent<TripRecorder>()->offRoadSteps, 0);
}

TEST_F(AIVehicleOnRoad, AFarCarSeesANewWallWithinThreeFramesAndThenSteersOnItAsANearOneDoes) {
  BuiltPath p = MakePath("Path-1", Line({0, 0, -200}, {0, 0, 200}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car nearCar = PlaceCar("Path-1/5");  // z = −120, the player beside it
  Car farCar = PlaceCar("Path-1/15");  // z = +80, 200 m from the player
  player->transform().SetPosition({25, 0, -120});
  for (Car* c : {&nearCar, &farCar}) c->body->isKinematic = true;  // held still: the same hits every frame
  f.Step(5);
  for (Car* c : {&nearCar, &farCar}) {
    ASSERT_EQ(c->ai->rayCorrection(), 0) << "nothing within the rays yet";
    // A wall along the road on the left, met by the left wide ray only.
    const Vector3 rp = c->ai->raycastPoint->position();
    Entity* wall = f.Create("Wall");
    wall->transform().SetPosition({rp.x - 1.4f, rp.y, rp.z + 3});
    wall->AddComponent<BoxCollider>()->size = {0.1f, 3, 6};
  }
  f.Step();
  EXPECT_GT(nearCar.ai->rayCorrection(), 0) << "a near car casts every frame";
  int seenAfter = 1;
  while (farCar.ai->rayCorrection() == 0 && seenAfter < 10) {
    f.Step();
    ++seenAfter;
  }
  EXPECT_LE(seenAfter, AIVehicle::kFarSensePeriod);
  // With a ray on the wall the far car casts every frame: its correction settles where the near
  // car's does (casting only every third frame would pull it back towards 0 in between).
  f.StepSeconds(3);
  for (int i = 0; i < AIVehicle::kFarSensePeriod; ++i) {
    f.Step();
    EXPECT_NEAR(farCar.ai->rayCorrection(), nearCar.ai->rayCorrection(), 0.01f * nearCar.ai->rayCorrection()) << i;
  }
}

TEST_F(AIVehicleOnRoad, EachRayOfTheFanSeesAnObstacleNearItsEndAndTakesItsOwnRule) {
  BuiltPath p = MakePath("Path-1", Line({0, 0, -200}, {0, 0, 200}, 20), nullptr, nullptr);
  Activate({}, {&p});
  // Ray: its origin along the ray point's x, sideways and forward factors (of rayCastAngle and
  // rayCastLentgh), the share of its length where a small box stands, and what the car does.
  struct Case {
    const char* name;
    float x, a, z, share;
    int steer;  // sign of the steering correction
    bool stuck;
  };
  const Case cases[] = {
      {"left", -1, -1, 7, 0.95f, +1, false},   {"centre", 0, 0, 10, 0.95f, +1, false},
      {"centre close", 0, 0, 10, 0.4f, +1, true}, {"right", 1, 1, 7, 0.95f, -1, false},
      {"left wide", -1, -3, 6, 0.95f, +1, false}, {"right wide", 1, 3, 6, 0.95f, -1, false},
      {"behind", 0, 0, -5, 0.5f, 0, false},
  };
  std::vector<Car> cars;
  for (size_t k = 0; k < std::size(cases); ++k) {
    cars.push_back(PlaceCar("Path-1/" + std::to_string(2 + 3 * k)));  // 60 m apart
    cars.back().body->isKinematic = true;
  }
  f.Step(3);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    AIVehicle& ai = *cars[k].ai;
    ASSERT_EQ(ai.rayCorrection(), 0) << c.name;
    Transform& rp = *ai.raycastPoint;
    const Vector3 dir = rp.TransformDirection({c.a * ai.rayCastAngle, 0, c.z * ai.rayCastLentgh}).normalized();
    const float length = std::abs(c.z) * ai.rayCastLentgh;
    Entity* box = f.Create(std::string("Box ") + c.name);
    box->transform().SetPosition(rp.TransformPoint({c.x, 0, 0}) + dir * (c.share * length));
    box->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
  }
  f.Step(AIVehicle::kFarSensePeriod);  // the player is far from most of them
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const float correction = cars[k].ai->rayCorrection();
    EXPECT_EQ((correction > 0) - (correction < 0), c.steer) << c.name << " " << correction;
    EXPECT_EQ(cars[k].ai->stuck(), c.stuck) << c.name;
  }
}

TEST_F(AIVehicleOnRoad, TheCarBrakesForThePlayerWithinFiveMetresOfItsRayPoint) {
  BuiltPath p = MakePath("Path-1", Line({0, 0, -200}, {0, 0, 200}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car car = PlaceCar("Path-1/5");
  auto* rb = car.body;
  rb->isKinematic = true;  // hold it still: only the distance rule is looked at
  f.Step();
  // Beside the ray point (not in front of it, where the rays would see a collider anyway).
  for (float d : {4.9f, 5.0f}) {
    player->transform().SetPosition(car.ai->raycastPoint->position() + car.root->transform().right() * d);
    f.Step();
    EXPECT_EQ(car.ai->AIBrake, d < 5) << d;
  }
}

TEST_F(AIVehicleOnRoad, ACarWithABrokenLinkStopsAndReportsItOnce) {
  BuiltPath p = MakePath("Path-1", Line({0, 0, -40}, {0, 0, 0}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car car = PlaceCar("Path-1/2");  // its next node is unset: the path just ends
  Car lost = SpawnCar("Car_Sedan", {10, 1, 0}, 0, VehicleStatus::AI);  // never placed
  lost.root->name = "Lost";
  f.StepSeconds(6);
  EXPECT_TRUE(car.ai->AIBrake);
  EXPECT_TRUE(lost.ai->AIBrake);
  EXPECT_LT(lost.control->speed, 1);
  EXPECT_EQ(LogCount("AIVehicle on '" + car.root->name + "'"), 1);
  EXPECT_EQ(LogCount("no current node"), 1);
}

}  // namespace
