// The 3-minute play-through: the real program, from a fresh settings store, starts at the splash,
// presses the menu's play button, runs to the first mission's marker, takes the parked car by the
// start, runs over three bystanders, waits in the car until the wanted level is gone, gets out
// among the cops and (if they get him) walks on after the restart. The script is
// playthrough.json beside this file; README.md says how to watch it in a window.
//
// The city is the real one with two changes that keep the run repeatable: the hand-placed walkers
// are left out (they wander into the parked car and shove it), and three bystanders who hold
// still stand on the car's way north. The splash carries a ProgressRecorder, which keeps itself
// across loads: its timeline in the one dump at the end tells each milestone with its time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ProjectSettings.h"
#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using skyreach::test::ProgramResult;
using skyreach::test::ScratchDir;

namespace {

constexpr double kRunSeconds = 180;
constexpr double kFrame = 1.0 / 30;
const double kBystanderZ[] = {40, 44, 48};  // m north, on the car's way (x = 41.6)

Json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

// A content folder that links everything of the real one but the scenes, and holds the
// play-through's splash (with the recorder), the real menu and its city.
fs::path WriteContent(const ScratchDir& dir) {
  const fs::path real = engine::ContentRoot();
  const fs::path content = dir.path() / "content";
  fs::create_directories(content / "scenes");
  for (const auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(fs::absolute(entry.path()), content / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(real / "scenes")) {
    const std::string name = entry.path().filename().string();
    if (name != "Splash.json" && name != "City.json")
      fs::create_symlink(fs::absolute(entry.path()), content / "scenes" / name);
  }

  Json splash = ReadJson(real / "scenes" / "Splash.json");
  splash["entities"].push_back({{"name", "Progress"}, {"components", {{{"type", "ProgressRecorder"}}}}});
  std::ofstream(content / "scenes" / "Splash.json") << splash.dump(1);

  Json city = ReadJson(real / "scenes" / "City.json");
  Json kept = Json::array();
  for (const Json& e : city["entities"])
    if (e.value("name", "").rfind("Walker", 0) != 0) kept.push_back(e);
  for (int i = 0; i < 3; ++i)
    kept.push_back({{"template", "Pedestrian_A"},
                    {"name", "Bystander " + std::to_string(i + 1)},
                    {"transform", {{"position", {41.6, 0.15, kBystanderZ[i]}}, {"rotation", {0, 90, 0}}}},
                    {"overrides",
                     {{"AICharacterControl", {{"doNotMove", true}}},
                      {"AIBehaviour", {{"aggressionProbability", 0}, {"armedProbability", 0}}},
                      {"DestroyGameObject", {{"clearDistance", 1000}}}}}});
  city["entities"] = kept;
  std::ofstream(content / "scenes" / "City.json") << city.dump(1);
  return content;
}

struct Entry {
  double t;
  std::string fact, value;
};

// The recorder's timeline with lookups by fact.
struct Timeline {
  std::vector<Entry> entries;

  /// The first entry of `fact` (with `value` unless empty) at or after `from`.
  std::optional<Entry> First(const std::string& fact, const std::string& value, double from = 0) const {
    for (const Entry& e : entries)
      if (e.t >= from - 1e-6 && e.fact == fact && (value.empty() || e.value == value)) return e;
    return std::nullopt;
  }
  std::vector<Entry> All(const std::string& fact) const {
    std::vector<Entry> out;
    for (const Entry& e : entries)
      if (e.fact == fact) out.push_back(e);
    return out;
  }
  /// The value of `fact` in force at time `t` ("" before its first entry).
  std::string At(const std::string& fact, double t) const {
    std::string v;
    for (const Entry& e : entries)
      if (e.fact == fact && e.t <= t + 1e-6) v = e.value;
    return v;
  }
  std::string Dump() const {
    std::string out;
    for (const Entry& e : entries) out += "  " + std::to_string(e.t) + " " + e.fact + " = '" + e.value + "'\n";
    return out;
  }
};

const Json* ComponentOf(const Json& entity, const std::string& type) {
  for (const Json& c : entity["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

std::string TextOf(const ProgramResult& r, const std::string& entity) {
  const Json* e = r.Entity(entity);
  const Json* text = e ? ComponentOf(*e, "Text") : nullptr;
  return text ? text->at("fields").value("text", "<no text>") : "<missing>";
}

int CountLog(const ProgramResult& r, const std::string& text) {
  int n = 0;
  for (const Json& line : r.dump["log"]) n += line.value("text", "") == text;
  return n;
}

TEST(Playthrough, FromAFreshStoreTheMenuLeadsToTheCityAPaidMissionACarAWantedLevelAndItsEnd) {
  ScratchDir dir("playthrough");
  ASSERT_FALSE(dir.path().empty());
  const fs::path content = WriteContent(dir);
  const fs::path script = fs::path(__FILE__).parent_path() / "playthrough.json";
  ASSERT_TRUE(fs::exists(script)) << script;
  // SKYREACH_PLAYTHROUGH_WINDOWED=1: the same run in a real window at real speed, to watch it.
  const bool windowed = std::getenv("SKYREACH_PLAYTHROUGH_WINDOWED") != nullptr;
  std::vector<std::string> args = {"--content", content.string(), "--seconds", std::to_string(kRunSeconds),
                                   "--seed",    "1",              "--network", "online",
                                   "--script",  script.string(),  "--prefs",   (dir.path() / "fresh.db").string()};
  args.insert(args.begin(), windowed ? "--windowed" : "--headless");
  // Windowed frames last what they take, and a load takes real time on top of its frames.
  const double slack = windowed ? 0.25 : kFrame;
  const double loadTime = windowed ? 2.5 : 1.0;
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult r = skyreach::test::RunProgram(dir.path(), args);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.started) << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(r.dump.is_object()) << r.err;
  std::printf("play-through: %.0f s of game time in %.1f s wall\n", kRunSeconds, wall);

  const Json* progress = r.Entity("Progress");
  ASSERT_TRUE(progress);
  EXPECT_EQ((*progress)["scene"], "DontDestroyOnLoad") << "the recorder keeps itself across loads";
  const Json* recorderComponent = ComponentOf(*progress, "ProgressRecorder");
  ASSERT_TRUE(recorderComponent);
  const Json& recorder = recorderComponent->at("fields");
  Timeline tl;
  for (const Json& e : recorder["entries"]) tl.entries.push_back({e["t"].get<double>(), e["fact"], e["value"]});
  SCOPED_TRACE("timeline:\n" + tl.Dump());
  const Json& settings = r.dump["settings"];

  // Splash, then the menu, then the play button's city, each once on the way in.
  std::string errors;
  for (const std::string& line : r.LogLines("error")) errors += "\n  " + line;
  const std::vector<Entry> scenes = tl.All("scene");
  ASSERT_GE(scenes.size(), 3u) << "errors logged:" << errors;
  EXPECT_EQ(scenes[0].value, "Splash");
  EXPECT_EQ(scenes[1].value, "MainMenu");
  EXPECT_EQ(scenes[2].value, "City");
  EXPECT_GT(scenes[2].t, 3.0) << "the city comes with the tap on play, not before";
  EXPECT_LT(scenes[2].t, 5.0) << "and the city is there before the hero starts walking";
  const double city = scenes[2].t;
  EXPECT_EQ(tl.At("Coins", city), "0") << "a fresh store";
  EXPECT_EQ(tl.At("CurrentLevel", city), "0");
  EXPECT_EQ(tl.At("objective", city), "Run to the marker ahead");
  EXPECT_EQ(settings.value("FirstRun", 0), 1);

  // Mission 1: the marker pays its 50 coins and stores the next level in the same frame, shows
  // "Mission Passed!" and gives the HUD the next objective.
  const auto passed = tl.First("CurrentLevel", "1");
  ASSERT_TRUE(passed) << "the first mission was never finished";
  const double mission = passed->t;
  EXPECT_LT(mission, 9.0) << "the marker is 14 m ahead of the start";
  const auto firstCoins = tl.First("Coins", "", city);
  ASSERT_TRUE(firstCoins);
  EXPECT_EQ(firstCoins->value, "50") << "the first coins of the run are the mission's reward";
  EXPECT_NEAR(firstCoins->t, mission, 1e-3) << "paid in the frame the level advanced";
  EXPECT_EQ(tl.At("message", mission), "Mission Passed!");
  EXPECT_EQ(tl.At("objective", mission), "Meet your contact in the park");
  EXPECT_EQ(tl.All("CurrentLevel").back().value, "1") << "one mission passed in the whole run";
  EXPECT_EQ(CountLog(r, "ad request: rewarded video"), 1) << "the mission end asks once for a rewarded video";

  // The car: the hero sits in the parked car after the mission.
  const auto seated = tl.First("vehicle", "ParkedCar 1", mission);
  ASSERT_TRUE(seated) << "the hero never sat in the parked car";
  EXPECT_LT(seated->t, 20.0) << "seated before the throttle";

  // Wanted: the car kills the three bystanders, and the third kill raises the level to 1 while
  // the hero still drives.
  const auto wanted = tl.First("wanted", "1", seated->t);
  ASSERT_TRUE(wanted) << "no wanted level";
  EXPECT_EQ(tl.At("vehicle", wanted->t), "ParkedCar 1");
  for (int i = 1; i <= 3; ++i) {
    bool died = false;
    const std::string name = "NPCHealthManager: 'Bystander " + std::to_string(i) + "' died";
    for (const Json& line : r.dump["log"]) died = died || line.value("text", "").rfind(name, 0) == 0;
    EXPECT_TRUE(died) << name;
  }
  EXPECT_EQ(recorder["highestWantedLevel"], 1) << "three kills make one star, not more";
  // Level 1 brings two cops on foot and one cop car.
  const auto cops = tl.First("copsOnFoot", "2", wanted->t);
  const auto copCar = tl.First("copCars", "1", wanted->t);
  const auto calm = tl.First("wanted", "0", wanted->t);
  EXPECT_TRUE(cops) << "two cops on foot";
  EXPECT_TRUE(copCar) << "one cop car";
  if (cops && copCar && calm) {
    EXPECT_LT(cops->t, calm->t) << "while wanted";
    EXPECT_LT(copCar->t, calm->t) << "while wanted";
  }
  for (const Entry& e : tl.All("wanted")) EXPECT_LE(std::stoi(e.value), 1) << "at " << e.t;

  // The end: the level falls back to 0 after its 30 s of quiet, or the hero dies ("Wasted!").
  const auto escaped = tl.First("wanted", "0", wanted->t);
  const auto died = tl.First("alive", "false", wanted->t);
  ASSERT_TRUE(escaped || died) << "still wanted and alive after three minutes";
  if (escaped && (!died || escaped->t < died->t)) {
    EXPECT_GE(escaped->t - wanted->t, 30.0 - slack) << "the level's cool-down is 30 s";
    EXPECT_EQ(tl.At("alive", escaped->t), "true");
  }
  if (died) {
    EXPECT_EQ(tl.At("message", died->t), "Wasted!");
    // The city starts again 5 s later with the hero alive, not wanted, on the stored mission.
    const auto restart = tl.First("scene", "City", died->t);
    ASSERT_TRUE(restart) << "no restart after the death";
    EXPECT_GE(restart->t - died->t, 5.0 - slack);
    EXPECT_LE(restart->t - died->t, 5.0 + loadTime);
    EXPECT_EQ(tl.At("alive", restart->t), "true");
    EXPECT_EQ(tl.At("wanted", restart->t), "0");
    EXPECT_EQ(tl.At("objective", restart->t), "Meet your contact in the park") << "the stored level survives the restart";
    EXPECT_EQ(CountLog(r, "ad request: interstitial"), 2) << "one interstitial per load of the city";
  } else {
    EXPECT_EQ(CountLog(r, "ad request: interstitial"), 1);
  }

  // The end state: the store, the hero on his feet, the HUD, and a clean log.
  EXPECT_EQ(r.dump["activeScene"]["name"], "City");
  EXPECT_EQ(settings.value("CurrentLevel", -1), 1);
  const int coins = settings.value("Coins", -1);
  EXPECT_EQ(std::to_string(coins), tl.All("Coins").back().value);
  EXPECT_GE(coins, 50);
  EXPECT_EQ(TextOf(r, "CoinsText"), std::to_string(coins)) << "the HUD shows the stored coins";
  EXPECT_EQ(TextOf(r, "ObjectiveText"), "Meet your contact in the park");
  const Json* hero = r.Entity("Hero");
  ASSERT_TRUE(hero);
  const Json* health = ComponentOf(*hero, "PlayerHealthManager");
  ASSERT_TRUE(health);
  EXPECT_TRUE(health->at("fields")["isAlive"].get<bool>());
  EXPECT_TRUE((*hero)["parent"].is_null()) << "on foot";
  EXPECT_NEAR((*hero)["position"][1].get<double>(), 0.15, 0.3) << "standing on the ground";
  if (died) {
    // After the restart the hero walked 3 s north from the start (z = 20).
    EXPECT_GT((*hero)["position"][2].get<double>(), 30.0) << "the controls answer after the restart";
  }
  EXPECT_TRUE(r.NonFiniteTransforms().empty());
  EXPECT_TRUE(errors.empty()) << "errors logged:" << errors;
}

}  // namespace
