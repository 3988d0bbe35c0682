// The soak: the real program runs the city headless for a long stretch of game time with the
// soak bot at the controls, and must end without a crash or a sanitizer report, with every
// transform finite, with the entity count and the memory level, not climbing, and with the
// population and police counters (read every frame, reported per --stats line as the lowest and
// highest value since the last line) never negative and never above their caps, and with the
// player never under the ground (the lowest point of each stretch between two lines, followed
// every frame). KEEP_SCRATCH=1 keeps the run's folder (script, stats lines, dump, stderr).
//
// CI runs 10 minutes of game time in the release build at twice the default population (the
// sanitizer pass skips it). The nightly script (tests/soak/nightly.sh) runs 2 hours under the
// sanitizers at four times the population: SKYREACH_SOAK_SECONDS sets the game time,
// SKYREACH_SOAK_SEED the bot's seed, SKYREACH_SOAK_RESTART_EVERY the seconds between level
// restarts (0: none), SKYREACH_SOAK_POPULATION the population scale (--population).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SoakBot.h"
#include "support/ProgramRun.h"

namespace {

using skyreach::test::Json;
using skyreach::test::ProgramResult;
using skyreach::test::ReadFile;
using skyreach::test::RunProgram;
using skyreach::test::ScratchDir;
using skyreach::test::SoakBot;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

struct Counter {
  bool present = false;
  int now = 0, min = 0, max = 0, cap = 0;
};

struct Sample {
  double t = 0;
  long entities = 0;
  long nonFinite = 0;
  long rssKB = 0;
  double playerY = 0;
  bool playerFollowed = false;  // the line has the player's lowest point since the line before
  double lowestY = 0, lowestAt = 0;
  std::string lowestPosition;
  std::map<std::string, Counter> counters;  // humans, vehicles, copNpcs, copVehicles, wantedLevel
};

std::vector<Sample> ReadStats(const std::string& text) {
  std::vector<Sample> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    double y = 0;
    if (j.contains("player") && j["player"]["position"].is_array()) y = j["player"]["position"][1].get<double>();
    Sample s{j.value("t", 0.0), j.value("entities", 0L), j.value("nonFinite", 0L), j.value("rssKB", 0L), y, false, 0, 0, "", {}};
    if (j.contains("player") && j["player"].contains("lowestY")) {
      s.playerFollowed = true;
      s.lowestY = j["player"]["lowestY"].get<double>();
      s.lowestAt = j["player"].value("lowestAt", 0.0);
      s.lowestPosition = j["player"].value("lowestPosition", Json::array()).dump();
    }
    if (j.contains("counters"))
      for (const auto& [name, c] : j["counters"].items())
        s.counters[name] = {true, c.value("now", 0), c.value("min", 0), c.value("max", 0), c.value("cap", 0)};
    out.push_back(std::move(s));
  }
  return out;
}

TEST(Soak, TheBotPlaysTheCityWithoutCrashSanitizerReportNonFiniteTransformOrGrowth) {
  const double seconds = EnvNumber("SKYREACH_SOAK_SECONDS", 600);
  const auto seed = static_cast<uint32_t>(EnvNumber("SKYREACH_SOAK_SEED", 1));
  if (kSanitized && !std::getenv("SKYREACH_SOAK_SECONDS"))
    GTEST_SKIP() << "the CI soak runs in the release build; tests/soak/nightly.sh runs it under the sanitizers";

  ScratchDir dir("soak");
  if (std::getenv("KEEP_SCRATCH")) std::printf("soak: scratch folder %s\n", dir.path().c_str());
  const double restartEvery = EnvNumber("SKYREACH_SOAK_RESTART_EVERY", SoakBot::kRestartEvery);
  const double population = EnvNumber("SKYREACH_SOAK_POPULATION", 2);
  const auto script = dir.Write("bot.json", SoakBot::Script(seed, seconds, restartEvery).dump());
  const auto stats = dir.path() / "stats.jsonl";
  const ProgramResult r = RunProgram(dir.path(), {"--headless", "--scene", "City", "--seconds", std::to_string(seconds), "--seed",
                                                  std::to_string(seed), "--script", script.string(), "--stats", stats.string(),
                                                  "--prefs", (dir.path() / "soak.db").string(), "--population",
                                                  std::to_string(population)});
  ASSERT_EQ(r.signal, 0) << "killed by signal " << r.signal << " (the sanitizer build names the fault; the stats file "
                         << "has the last minute reached)\n" << r.err.substr(0, 4000);
  ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 4000);
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err.substr(r.err.find(report), 4000);
  EXPECT_TRUE(r.NonFiniteTransforms().empty()) << "first: " << r.NonFiniteTransforms().front();
  EXPECT_EQ(r.dump["activeScene"]["name"], "City");

  const std::vector<Sample> samples = ReadStats(ReadFile(stats));
  ASSERT_GE(samples.size(), 3u) << "a sample per minute and one at the end";
  for (const Sample& s : samples) EXPECT_EQ(s.nonFinite, 0) << "at " << s.t << " s";
  // The counters: in every frame between two lines at least 0 and at most their cap (the wanted
  // level's cap is the top level).
  int peakHumans = 0, peakVehicles = 0, peakCops = 0, peakCopCars = 0, peakWanted = 0, humanCap = 0, carCap = 0;
  for (const Sample& s : samples) {
    for (const char* name : {"humans", "vehicles", "copNpcs", "copVehicles", "wantedLevel"}) {
      const auto it = s.counters.find(name);
      if (it == s.counters.end()) {
        ADD_FAILURE() << "no " << name << " counter at " << s.t << " s";
        continue;
      }
      const Counter& c = it->second;
      EXPECT_GE(c.min, 0) << name << " at " << s.t << " s";
      EXPECT_LE(c.max, c.cap) << name << " at " << s.t << " s";
    }
    peakHumans = std::max(peakHumans, s.counters.count("humans") ? s.counters.at("humans").max : 0);
    peakVehicles = std::max(peakVehicles, s.counters.count("vehicles") ? s.counters.at("vehicles").max : 0);
    peakCops = std::max(peakCops, s.counters.count("copNpcs") ? s.counters.at("copNpcs").max : 0);
    peakCopCars = std::max(peakCopCars, s.counters.count("copVehicles") ? s.counters.at("copVehicles").max : 0);
    if (s.counters.count("humans")) humanCap = s.counters.at("humans").cap;
    if (s.counters.count("vehicles")) carCap = s.counters.at("vehicles").cap;
    if (s.counters.count("wantedLevel")) peakWanted = std::max(peakWanted, s.counters.at("wantedLevel").max);
  }
  // Bounded: the first minutes fill the city (traffic, pedestrians, effects); after that the
  // counts may move but not climb. Compared with the largest of the first quarter of the run.
  const size_t quarter = std::max<size_t>(1, samples.size() / 4);
  long settledEntities = 0, settledRss = 0, peakEntities = 0, peakRss = 0;
  for (size_t i = 0; i < quarter; ++i) {
    settledEntities = std::max(settledEntities, samples[i].entities);
    settledRss = std::max(settledRss, samples[i].rssKB);
  }
  for (const Sample& s : samples) {
    peakEntities = std::max(peakEntities, s.entities);
    peakRss = std::max(peakRss, s.rssKB);
  }
  EXPECT_LE(samples.back().entities, settledEntities + settledEntities / 10 + 100)
      << "entities: " << settledEntities << " settled, " << samples.back().entities << " at the end";
  // The sanitizers hold freed memory in quarantine (256 MB at most) before reusing it.
  const long rssSlack = kSanitized ? 320 * 1024 : 64 * 1024;
  EXPECT_LE(samples.back().rssKB, settledRss + settledRss / 5 + rssSlack)
      << "resident memory: " << settledRss << " kB settled, " << samples.back().rssKB << " kB at the end";
  // The player never under the ground, in any frame: the seabed's top is at -6 m, and the city's
  // boundary floor, far under it, would catch what falls through.
  size_t fallen = 0;
  for (const Sample& s : samples) {
    const bool under = s.playerFollowed ? s.lowestY < -10 : s.playerY < -10;
    fallen += under;
    EXPECT_FALSE(under) << "the player under the ground: " << s.lowestY << " m at " << s.lowestAt << " s, at "
                        << s.lowestPosition << " (the line at " << s.t << " s)";
  }
  RecordProperty("game_seconds", static_cast<int>(seconds));
  RecordProperty("population_scale", std::to_string(population));
  RecordProperty("humans_peak", peakHumans);
  RecordProperty("vehicles_peak", peakVehicles);
  RecordProperty("cops_peak", peakCops);
  RecordProperty("cop_cars_peak", peakCopCars);
  RecordProperty("wanted_peak", peakWanted);
  RecordProperty("samples_player_under_ground", static_cast<int>(fallen));
  RecordProperty("entities_settled", static_cast<int>(settledEntities));
  RecordProperty("entities_peak", static_cast<int>(peakEntities));
  RecordProperty("rss_kb_settled", static_cast<int>(settledRss));
  RecordProperty("rss_kb_peak", static_cast<int>(peakRss));
  std::printf("soak: %.0f s of game time, seed %u, population x%g: entities %ld settled, %ld peak, %ld at the end; RSS %ld MB settled, "
              "%ld MB peak, %ld MB at the end; %zu samples, %zu with the player under the ground; peaks: pedestrians %d/%d, "
              "cars %d/%d, cops %d, cop cars %d, wanted level %d\n",
              seconds, seed, population, settledEntities, peakEntities, samples.back().entities, settledRss / 1024, peakRss / 1024,
              samples.back().rssKB / 1024, samples.size(), fallen, peakHumans, humanCap, peakVehicles, carCap, peakCops, peakCopCars,
              peakWanted);
}

}  // namespace
