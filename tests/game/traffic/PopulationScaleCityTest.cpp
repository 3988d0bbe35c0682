// The program's --population in the real city: the same seed run at scale 1 and at scale 2, the
// hero standing at the start while the spawner fills the streets. The --stats lines carry the
// population counters with their lowest and highest value between two lines: at 2 the caps are
// twice those at 1, the counts stay within them, and the city holds more agents than at 1; at 4
// the spawner (its interval and free radii following the scale) nearly fills the pedestrian cap
// within a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>

#include "support/ProgramRun.h"

namespace {

using skyreach::test::Json;
using skyreach::test::ProgramResult;
using skyreach::test::ReadFile;
using skyreach::test::RunProgram;
using skyreach::test::ScratchDir;

struct Population {
  int humanCap = 0, carCap = 0;
  int peakAgents = 0;  // highest humans + cars at one sample
  int lowest = 0, highestOverCap = -1000;  // lowest count seen; highest count minus its cap
  size_t samples = 0;
};

Population Read(const std::string& stats) {
  Population p;
  std::istringstream in(stats);
  for (std::string line; std::getline(in, line);) {
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("counters")) continue;
    const Json& c = j["counters"];
    const Json &h = c["humans"], &v = c["vehicles"];
    p.humanCap = h["cap"];
    p.carCap = v["cap"];
    p.peakAgents = std::max(p.peakAgents, h["now"].get<int>() + v["now"].get<int>());
    p.lowest = std::min({p.lowest, h["min"].get<int>(), v["min"].get<int>()});
    p.highestOverCap = std::max({p.highestOverCap, h["max"].get<int>() - p.humanCap, v["max"].get<int>() - p.carCap});
    ++p.samples;
  }
  return p;
}

TEST(PopulationScaleCity, AtTwiceThePopulationTheCapsDoubleAndTheCityHoldsMoreAgentsWithinThem) {
  setenv("SKYREACH_STATS_INTERVAL", "10", 1);  // a line every 10 s of game time
  ScratchDir dir("population-scale");
  auto run = [&](const std::string& scale) {
    const std::string stats = (dir.path() / ("stats" + scale + ".jsonl")).string();
    const ScratchDir* d = &dir;
    return std::async(std::launch::async, [d, scale, stats] {
      std::filesystem::create_directories(d->path() / scale);
      const ProgramResult r = RunProgram(d->path() / scale, {"--headless", "--scene", "City", "--seconds", "60", "--seed", "3",
                                                             "--population", scale, "--stats", stats, "--prefs",
                                                             (d->path() / scale / "p.db").string()});
      return std::make_pair(r, ReadFile(stats));
    });
  };
  auto one = run("1"), two = run("2");
  const auto [r1, s1] = one.get();
  const auto [r2, s2] = two.get();
  ASSERT_EQ(r1.exitCode, 0) << r1.err.substr(0, 2000);
  ASSERT_EQ(r2.exitCode, 0) << r2.err.substr(0, 2000);
  const Population p1 = Read(s1), p2 = Read(s2);
  ASSERT_GE(p1.samples, 6u);
  ASSERT_GE(p2.samples, 6u);
  EXPECT_GT(p1.humanCap, 0);
  EXPECT_EQ(p2.humanCap, 2 * p1.humanCap);
  EXPECT_EQ(p2.carCap, 2 * p1.carCap);
  for (const Population* p : {&p1, &p2}) {
    EXPECT_GE(p->lowest, 0);
    EXPECT_LE(p->highestOverCap, 0) << "a count went above its cap";
  }
  EXPECT_GT(p2.peakAgents, p1.peakAgents) << "traffic and pedestrians at scale 1: " << p1.peakAgents << ", at 2: " << p2.peakAgents;
  std::printf("[ agents   ] peak humans + cars: %d at scale 1 (caps %d + %d), %d at scale 2 (caps %d + %d)\n", p1.peakAgents, p1.humanCap,
              p1.carCap, p2.peakAgents, p2.humanCap, p2.carCap);
}

TEST(PopulationScaleCity, AtFourTimesThePopulationThePedestriansNearlyFillTheirCapWithinAMinute) {
  setenv("SKYREACH_STATS_INTERVAL", "5", 1);
  ScratchDir dir("population-scale-4");
  const std::string stats = (dir.path() / "stats.jsonl").string();
  const ProgramResult r = RunProgram(dir.path(), {"--headless", "--scene", "City", "--seconds", "60", "--seed", "3", "--population",
                                                  "4", "--stats", stats, "--prefs", (dir.path() / "p.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
  int cap = 0, peak = 0, samples = 0, over = 0;
  std::istringstream in(ReadFile(stats));
  for (std::string line; std::getline(in, line);) {
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("counters")) continue;
    const Json& h = j["counters"]["humans"];
    cap = h["cap"];
    ++samples;
    peak = std::max(peak, h["max"].get<int>());
    over = std::max(over, h["max"].get<int>() - cap);
  }
  ASSERT_GE(samples, 11);
  EXPECT_EQ(cap, 48);
  EXPECT_LE(over, 0) << "the count went above the cap";
  // With the authored interval and free radius the spawner stalled at about 20; the last few
  // places fill more slowly (pedestrians die under four times the traffic and are replaced).
  EXPECT_GE(peak, cap * 85 / 100) << "pedestrians in the first minute: at most " << peak << " of " << cap;
  std::printf("[ filled   ] at most %d of %d pedestrians in the first minute\n", peak, cap);
}

}  // namespace
