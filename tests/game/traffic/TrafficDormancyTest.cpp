// Dormant traffic cars: far from every detail focus a traffic car's body is kinematic, its wheel
// colliders are off, and a kinematic model drives it with its AI's controls. The same car near a
// focus and far from it drives the same lane at the same speed and stops at the same line; it
// wakes within the radius without a jump in height or speed, and at once for every other cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../vehicles/CarFixture.h"
#include "WayNetworkBuilder.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "game/traffic/PlaceOnWay.h"
#include "game/vehicles/VehicleHealthManager.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// A straight road (60 x 500 m, its top at y = 0) with a detail focus and the player far off to
// the side (the AI brakes for the player within 5 m).
struct DormancyScene {
  engine::test::SceneFixture f;
  Entity* focus = nullptr;
  DormancyScene() {
    RegisterEverything();
    Input::Reset();
    Random::InitState(3);
    MakeRoad(f, {0, 0, 0}, {60, 1, 500});
    Entity* player = f.Create("Player");
    player->tag = "Player";
    player->transform().SetPosition({-1000, 0, 0});
    focus = f.Create("Focus");
    focus->AddComponent<DetailFocus>();
  }
  ~DormancyScene() { Input::Reset(); }
  Car PlaceCar(const std::string& node) {
    Car c = SpawnCar("Car_Sedan", {0, 2, 0}, 0, VehicleStatus::AI);
    auto* place = c.root->AddComponent<PlaceOnWay>();
    place->node = node;
    place->wayMove = WayMove::Right;
    EXPECT_TRUE(place->Place()) << node;
    return c;
  }
  // The sedan on a straight 480 m road, driven 3 s with the focus 1 km away (dormant by then).
  Car DormantOnStraightRoad() {
    BuiltPath p = MakePath("Path-1", Line({0, 0, -240}, {0, 0, 240}, 20), nullptr, nullptr);
    Activate({}, {&p});
    Car c = PlaceCar("Path-1/2");
    focus->transform().SetPosition({1000, 0, 0});
    f.StepSeconds(3);
    return c;
  }
};

bool WheelsSimulated(const Car& c) {
  for (int i = 0; i < 4; ++i)
    if (!c.wheel(i)->isActiveAndEnabled()) return false;
  return true;
}

struct Sample {
  float z = 0, x = 0, y = 0, speed = 0;
  bool dormant = false;
};

// The sedan driving north from z = -220 for `seconds`; `follow` keeps the focus beside the car
// (else it stays 1 km away). One sample per frame.
std::vector<Sample> DriveNorth(bool follow, float seconds) {
  DormancyScene s;
  BuiltPath p = MakePath("Path-1", Line({0, 0, -240}, {0, 0, 240}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car car = s.PlaceCar("Path-1/2");
  s.focus->transform().SetPosition({1000, 0, 0});
  std::vector<Sample> out;
  const int frames = static_cast<int>(seconds * 30);
  for (int i = 0; i < frames; ++i) {
    if (follow) s.focus->transform().SetPosition(car.root->transform().position() + Vector3{10, 0, 0});
    s.f.Step();
    const Vector3 at = car.root->transform().position();
    out.push_back({at.z, at.x, at.y, car.forwardSpeed(), car.control->dormant()});
    if (car.control->dormant()) {
      EXPECT_TRUE(car.body->isKinematic) << "frame " << i;
      EXPECT_FALSE(WheelsSimulated(car)) << "a dormant car's wheels are out of the simulation";
    }
  }
  return out;
}

}  // namespace

TEST(TrafficDormancy, AFarCarIsDormantAndDrivesItsLaneAtTheSpeedAndPlaceOfANearOne) {
  const std::vector<Sample> near = DriveNorth(true, 14);
  const std::vector<Sample> far = DriveNorth(false, 14);
  ASSERT_EQ(near.size(), far.size());
  int dormantFrames = 0;
  for (size_t i = 0; i < far.size(); ++i) {
    EXPECT_FALSE(near[i].dormant) << "within the radius the car stays dynamic";
    dormantFrames += far[i].dormant;
  }
  // It settles on its wheels after the placement first, then goes dormant for the rest.
  EXPECT_GT(dormantFrames, static_cast<int>(far.size()) - 60);
  EXPECT_TRUE(far.back().dormant);
  // Cruising: the same speed, the same lane, the same height; after 14 s within a metre.
  for (size_t i = 150; i < far.size(); i += 30) {
    EXPECT_NEAR(far[i].speed, near[i].speed, 0.05f * near[i].speed) << "frame " << i;
    EXPECT_NEAR(far[i].x, near[i].x, 0.15f) << "frame " << i;
    EXPECT_NEAR(far[i].y, near[i].y, 0.03f) << "frame " << i;
  }
  EXPECT_GT(near.back().z - near.front().z, 50) << "it drove";
  EXPECT_NEAR(far.back().z, near.back().z, 1.0f);
}

namespace {

// A red light 200 m up the road (way node at z = -12, red for 40 s); the lead car placed on the
// way's 4th node, a follower on the 2nd. Returns the lead's ray point z after 36 s (standing at
// the light) and the gap to the follower queueing behind it, and drives on to check that both
// leave on green.
struct AtRed {
  float line = 0, gap = 0;
  bool dormant = false;    // both dormant while standing at the light
  float leadAfterGreen = 0, followerAfterGreen = 0;
};
AtRed StopLineAtRed(bool follow) {
  DormancyScene s;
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
  wc->trafficNumbers = {2, 1};
  wc->TrafficWays = 2;
  wc->TrafficTime = 40;
  auto* ec = end->GetComponent<WaysControl>();
  ec->ways = 1;
  ec->way1 = out.last();
  ec->way1Mode = 1;
  Activate({j, end}, {&in, &out});
  Car lead = s.PlaceCar("Path-1/4");
  Car follower = s.PlaceCar("Path-1/2");
  s.focus->transform().SetPosition({1000, 0, 0});
  // The lights cycle only with the player within their reach: beside the junction.
  s.f.world.FindWithTag("Player")->transform().SetPosition({25, 0, 0});
  for (int i = 0; i < 36 * 30; ++i) {
    if (follow) s.focus->transform().SetPosition(lead.root->transform().position() + Vector3{10, 0, 0});
    s.f.Step();
  }
  EXPECT_TRUE(lead.ai->trafficStop);
  EXPECT_LT(lead.control->speed, 1);
  EXPECT_LT(follower.control->speed, 1);
  AtRed r;
  r.dormant = lead.control->dormant() && follower.control->dormant();
  r.line = lead.ai->raycastPoint->position().z;
  r.gap = lead.root->transform().position().z - follower.root->transform().position().z;
  for (int i = 0; i < 24 * 30; ++i) {
    if (follow) s.focus->transform().SetPosition(lead.root->transform().position() + Vector3{10, 0, 0});
    s.f.Step();
  }
  r.leadAfterGreen = lead.root->transform().position().z;
  r.followerAfterGreen = follower.root->transform().position().z;
  return r;
}

}  // namespace

TEST(TrafficDormancy, DormantCarsStopAtARedLightOnTheLineNearOnesStopOnQueueAsCloseAndGoOnGreen) {
  const AtRed near = StopLineAtRed(true);
  const AtRed far = StopLineAtRed(false);
  EXPECT_FALSE(near.dormant);
  EXPECT_TRUE(far.dormant) << "standing at the light far away, still dormant";
  EXPECT_NEAR(far.line, near.line, 0.5f);
  EXPECT_LT(far.line, -12) << "before the red way node";
  // The follower sees the dormant lead with its rays and queues behind it as behind a dynamic one.
  EXPECT_GT(far.gap, 4.5f) << "the follower queues behind, not into it";
  EXPECT_NEAR(far.gap, near.gap, 1.0f);
  for (const AtRed* r : {&near, &far}) {
    EXPECT_GT(r->leadAfterGreen, 20) << "through the junction on green";
    EXPECT_GT(r->followerAfterGreen, -12);
  }
}

TEST(TrafficDormancy, ADormantCarMeetingAWallWakesAndTheWallStopsItAsItStopsANearOne) {
  // The same car near a focus (dynamic all along) and far (dormant until it meets the wall); a
  // kinematic body would pass through the wall. Both stay at it.
  for (int far = 0; far < 2; ++far) {
    SCOPED_TRACE(far ? "far" : "near");
    DormancyScene s;
    BuiltPath p = MakePath("Path-1", Line({0, 0, -240}, {0, 0, 240}, 20), nullptr, nullptr);
    Activate({}, {&p});
    Car car = s.PlaceCar("Path-1/2");
    s.focus->transform().SetPosition({1000, 0, 0});
    auto step = [&] {
      if (!far) s.focus->transform().SetPosition(car.root->transform().position() + Vector3{10, 0, 0});
      s.f.Step();
    };
    for (int i = 0; i < 90; ++i) step();
    ASSERT_EQ(car.control->dormant(), far == 1);
    // A wall across the road 15 m ahead of the ray point.
    const float wallZ = car.ai->raycastPoint->position().z + 15;
    Entity* wall = s.f.Create("Wall");
    wall->transform().SetPosition({0, 1.5f, wallZ + 0.5f});
    wall->AddComponent<BoxCollider>()->size = {40, 3, 1};
    int stuckDormant = 0, longest = 0;  // frames in a row stuck on the wall while dormant
    float maxZ = -1e9f;
    for (int i = 0; i < 20 * 30; ++i) {
      step();
      stuckDormant = car.ai->stuck() && car.control->dormant() ? stuckDormant + 1 : 0;
      longest = std::max(longest, stuckDormant);
      maxZ = std::max(maxZ, car.root->transform().position().z);
    }
    // The AI gets stuck in its frame update; the next physics step wakes the car.
    EXPECT_LE(longest, 1) << "stuck on a wall, it is a dynamic body";
    EXPECT_LT(maxZ, wallZ) << "the car's centre never got to the wall";
    EXPECT_GT(car.root->transform().position().z, wallZ - 15) << "still at the wall (waiting or backing off)";
  }
}

TEST(TrafficDormancy, ADormantCarWakesWithinTheRadiusWithoutAJumpInHeightOrSpeed) {
  DormancyScene s;
  BuiltPath p = MakePath("Path-1", Line({0, 0, -240}, {0, 0, 240}, 20), nullptr, nullptr);
  Activate({}, {&p});
  Car car = s.PlaceCar("Path-1/2");
  // The focus ahead: the car goes dormant, then drives into the wake radius.
  s.focus->transform().SetPosition({0, 0, -90});
  s.f.StepSeconds(4);
  ASSERT_TRUE(car.control->dormant());
  const float rideY = car.root->transform().position().y;
  std::vector<Sample> trace;
  int wokeAt = -1;
  for (int i = 0; i < 12 * 30 && (wokeAt < 0 || i < wokeAt + 60); ++i) {
    s.f.Step();
    const Vector3 at = car.root->transform().position();
    trace.push_back({at.z, at.x, at.y, car.forwardSpeed(), car.control->dormant()});
    if (wokeAt < 0 && !car.control->dormant()) wokeAt = i;
  }
  ASSERT_GE(wokeAt, 1) << "it woke";
  EXPECT_LT(Vector3::Distance(car.root->transform().position(), s.focus->transform().position()), 60.5f + 60 * 0.2f);
  EXPECT_FALSE(car.body->isKinematic);
  EXPECT_TRUE(WheelsSimulated(car));
  const float before = trace[static_cast<size_t>(wokeAt - 1)].speed;
  ASSERT_GT(before, 4) << "cruising when it woke";
  for (size_t i = static_cast<size_t>(wokeAt); i < trace.size(); ++i) {
    EXPECT_NEAR(trace[i].speed, before, 0.3f) << "no stall or lurch, frame " << i - wokeAt << " after waking";
    EXPECT_NEAR(trace[i].y, rideY, 0.02f) << "no drop or bounce, frame " << i - wokeAt << " after waking";
  }
  // The wheels roll with the ground again.
  const float rolling = car.forwardSpeed() / car.wheel(0)->radius * 60 / (2 * Mathf::PI);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(car.wheel(i)->rpm(), rolling, 0.05f * rolling) << i;
}

TEST(TrafficDormancy, EveryWakeCauseMakesTheCarDynamicAtOnceAndAHitActsOnIt) {
  struct Cause {
    const char* name;
    std::function<void(DormancyScene&, Car&)> act;
    int frames;  // frames stepped after the act
  };
  const std::vector<Cause> causes = {
      {"a crate dropped on its roof",
       [](DormancyScene& s, Car& c) {
         Entity* crate = s.f.Create("Crate");
         // Ahead of the roof: the car drives under it as it falls.
         crate->transform().SetPosition(c.root->transform().position() + c.root->transform().forward() * 2.5f +
                                        Vector3{0, 3, 0});
         crate->AddComponent<BoxCollider>()->size = {1, 1, 1};
         crate->AddComponent<Rigidbody>()->mass = 50;
       },
       30},
      {"damage", [](DormancyScene&, Car& c) { c.root->GetComponent<VehicleHealthManager>()->TakeDamage(10); }, 0},
      {"the player takes it", [](DormancyScene&, Car& c) { c.ai->vehicleStatus = VehicleStatus::Player; }, 1},
      {"its AI stops driving it", [](DormancyScene&, Car& c) { c.ai->vehicleStatus = VehicleStatus::EmptyOn; }, 1},
      {"its dynamics disabled", [](DormancyScene&, Car& c) { c.control->SetEnabled(false); }, 0},
      {"the focus comes near", [](DormancyScene& s, Car& c) {
         s.focus->transform().SetPosition(c.root->transform().position() + Vector3{30, 0, 0});
       }, 1},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    DormancyScene s;
    Car car = s.DormantOnStraightRoad();
    ASSERT_TRUE(car.control->dormant());
    cause.act(s, car);
    s.f.Step(cause.frames);
    EXPECT_FALSE(car.control->dormant());
    EXPECT_FALSE(car.body->isKinematic);
    EXPECT_TRUE(WheelsSimulated(car));
  }
  // An explosion on a dormant car throws it: the body is dynamic before the blast acts.
  DormancyScene s;
  Car car = s.DormantOnStraightRoad();
  ASSERT_TRUE(car.control->dormant());
  car.root->GetComponent<VehicleHealthManager>()->TakeDamage(1000);
  s.f.Step(2);
  EXPECT_GT(car.body->velocity().y, 1) << "thrown by the blast";
}
