// The population in the real program on the city scene: the hero walks a loop of about 500 m
// round two downtown blocks while the spawner keeps traffic and pedestrians around. The state is
// sampled every 30 s of game time (each sample is its own repeatable run of the same seed and
// script, the runs going in parallel): the counts stay within the caps and match the counted
// entities alive, cars and pedestrians are around the hero, and what is beyond the despawn
// radius is only what came in since the last sample from the spawn ring.
//
// SKYREACH_POPULATION_SOAK=1 plays ten minutes instead (five loops, a sample every minute).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <map>
#include <set>
#include <string>

#include "CityRun.h"
#include "support/CityScene.h"

using Json = nlohmann::json;
using game::test::CityRun;
using game::test::Distance;

namespace {

constexpr double kDespawnRadius = 150;  // m, DestroyGameObject.clearDistance of everything spawned
constexpr double kSpawnRing = 250;      // m, the farthest a car is created

// One loop, in world directions (the camera keeps looking north): west along the pavement of
// the avenue z = 0, north by the street x = 0, east along z = 100, south by x = 200, west home.
Json LoopScript(int loops) {
  struct Leg {
    const char* axis;
    int value;
    double seconds;
  };
  const Leg legs[] = {{"Horizontal", -1, 9.6}, {"Vertical", 1, 16}, {"Horizontal", 1, 39.5}, {"Vertical", -1, 25}, {"Horizontal", -1, 29}};
  Json events = Json::array();
  double t = 0.5;
  for (int l = 0; l < loops; ++l) {
    for (const Leg& leg : legs) {
      events.push_back({{"t", t}, {"axis", leg.axis}, {"value", leg.value}});
      t += leg.seconds;
      events.push_back({{"t", t - 0.05}, {"axis", leg.axis}, {"value", 0}});
    }
  }
  return {{"events", events}};
}

struct Sample {
  double time = 0;
  int currentVehicles = 0, maxVehicles = 0, currentHumans = 0, maxHumans = 0;
  int countedCars = 0, countedHumans = 0;
  int carsNear = 0, humansNear = 0;  // within the despawn radius of the hero
  int carsAround = 0;                // cars within the spawn ring (250 m) of the hero
  std::map<int64_t, double> far;     // counted entities beyond the radius: id → distance
  std::set<int64_t> ids;             // every counted entity
};

Sample Read(const CityRun& run) {
  Sample s;
  s.time = run.dump["time"].get<double>();
  const Json* hero = run.Entity("Hero");
  const Json& pop = CityRun::Fields(*run.Entity("PopulationManager"), "AIContoller");
  s.currentVehicles = pop["currentVehicles"];
  s.maxVehicles = pop["maxVehicles"];
  s.currentHumans = pop["currentHumans"];
  s.maxHumans = pop["maxHumans"];
  for (const Json& e : run.dump["entities"]) {
    const Json& d = CityRun::Fields(e, "DestroyGameObject");
    if (!d.value("counted", false) || d.value("cop", false)) continue;
    const bool human = d.value("human", false);
    (human ? s.countedHumans : s.countedCars) += 1;
    const double dist = Distance(e["position"], (*hero)["position"]);
    const int64_t id = e["id"];
    s.ids.insert(id);
    if (!human && dist <= kSpawnRing) s.carsAround += 1;
    if (dist <= kDespawnRadius) (human ? s.humansNear : s.carsNear) += 1;
    else s.far[id] = dist;
  }
  return s;
}

TEST(PopulationCity, TrafficAndPedestriansStayAroundTheHeroWalkingALoopWithinTheCapsAndTheDespawnRadius) {
  const bool soak = std::getenv("SKYREACH_POPULATION_SOAK") != nullptr;
  const int loops = soak ? 5 : 1;
  const double every = soak ? 60 : 30;
  const int samples = soak ? 10 : 4;
  const Json scene = CityRun::ReadJson(std::string(engine::ContentRoot()) + "/scenes/City.json");

  std::vector<std::unique_ptr<CityRun>> runs;
  std::vector<std::future<bool>> done;
  for (int k = 1; k <= samples; ++k) {
    runs.push_back(std::make_unique<CityRun>("population_" + std::to_string(k)));
    runs.back()->SetScene(scene);
    runs.back()->SetScript(LoopScript(loops));
    CityRun* r = runs.back().get();
    done.push_back(std::async(std::launch::async, [r, k, every] { return r->Run(every * k, true); }));
  }
  std::vector<Sample> seen;
  for (int k = 0; k < samples; ++k) {
    ASSERT_TRUE(done[static_cast<size_t>(k)].get()) << runs[static_cast<size_t>(k)]->error;
    seen.push_back(Read(*runs[static_cast<size_t>(k)]));
  }

  double heroPath = 0;
  int samplesWithCarsNear = 0;
  for (int k = 0; k < samples; ++k) {
    const Sample& s = seen[static_cast<size_t>(k)];
    SCOPED_TRACE("sample at " + std::to_string(s.time) + " s");
    std::printf("[ sample   ] %.0f s: cars %d/%d (%d near, %d around), pedestrians %d/%d (%d near), %zu beyond the radius\n", s.time,
                s.currentVehicles, s.maxVehicles, s.carsNear, s.carsAround, s.currentHumans, s.maxHumans, s.humansNear, s.far.size());
    EXPECT_EQ(s.maxVehicles, 10);
    EXPECT_EQ(s.maxHumans, 12);
    EXPECT_LE(s.currentVehicles, s.maxVehicles);
    EXPECT_LE(s.currentHumans, s.maxHumans);
    EXPECT_EQ(s.currentVehicles, s.countedCars) << "every counted car alive holds one place, and only they";
    // The civilian count may hold one place more than the counted walkers alive (a place given
    // back to the cop count instead).
    EXPECT_GE(s.currentHumans, s.countedHumans);
    EXPECT_LE(s.currentHumans, s.countedHumans + 1);
    // The car cap is spread over the streets out to the spawn ring; some are in the hero's.
    EXPECT_GE(s.carsAround, 6) << "traffic around the hero";
    // Ten cars spread out to the 250 m ring: one may be just out of the near circle at a sample.
    if (s.carsNear >= 1) ++samplesWithCarsNear;
    EXPECT_GE(s.humansNear, 4) << "pedestrians around the hero";
    for (const auto& [id, dist] : s.far) {
      if (k > 0) {
        EXPECT_FALSE(seen[static_cast<size_t>(k - 1)].ids.count(id)) << "entity " << id << " stayed beyond the radius";
      }
    }
    if (k > 0) heroPath += Distance((*runs[static_cast<size_t>(k)]->Entity("Hero"))["position"],
                                    (*runs[static_cast<size_t>(k - 1)]->Entity("Hero"))["position"]);
  }
  EXPECT_GT(heroPath, 150) << "the hero walked the loop";
  EXPECT_GE(samplesWithCarsNear, samples - 1) << "traffic near the hero at (nearly) every sample";
}

}  // namespace
