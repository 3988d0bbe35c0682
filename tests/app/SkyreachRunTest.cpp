// Runs the real skyreach program headless with a script and reads its dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using RunResult = skyreach::test::ProgramResult;

// Gives each test its own scratch folder for scripts, content and the settings store, starts the
// program there and looks entities up in the dump it leaves behind.
class SkyreachRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps tests running in parallel processes out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("skyreach_run_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Also runs after a failed test, so the files are gone afterwards; the failure messages print
  // the program's error output for that reason.
  void TearDown() override { fs::remove_all(dir_); }

  // `name` may contain folders, which are created first. The temporary stream closes at the end of
  // its statement, so the text is on disk before the program starts.
  fs::path Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }

  // Uses EXPECT because a gtest ASSERT cannot return from a function with a result. It checks only
  // that the program started; tests check the exit code themselves, since some expect a failure.
  RunResult Start(std::vector<std::string> args) {
    RunResult r = skyreach::test::RunProgram(dir_, std::move(args));
    EXPECT_TRUE(r.started) << r.err;
    return r;
  }

  // Returns the first match or null. The pointer refers into `dump` and is valid only as long as
  // that dump lives.
  static const Json* EntityNamed(const Json& dump, const std::string& name) {
    for (const Json& e : dump["entities"])
      if (e["name"] == name) return &e;
    return nullptr;
  }

  fs::path dir_;
};

}  // namespace

// Drives an axis, a button and a method call from one script and checks that each left its mark in
// the dump.
TEST_F(SkyreachRunTest, ScriptedInputShowsInTheDump) {
  const fs::path script = Write("s.json", R"({ "events": [
    { "t": 0.0, "axis": "Horizontal", "value": 1 },
    { "t": 0.5, "button": "Jump", "down": true },
    { "t": 0.6, "button": "Jump", "down": false },
    { "t": 1.0, "axis": "Horizontal", "value": 0 },
    { "t": 1.2, "call": { "entity": "Lamp", "component": "Entity", "method": "SetActive", "arg": false } } ] })");
  RunResult r = Start({"--headless", "--scene", "Test", "--seconds", "2", "--script", script.string(), "--prefs",
                 (dir_ / "p.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Two seconds make 60 frames, so a headless run steps at 30 frames per second of game time.
  EXPECT_EQ(r.dump["frame"], 60);
  EXPECT_EQ(r.dump["activeScene"]["name"], "Test");
  const Json* probe = EntityNamed(r.dump, "Probe");
  ASSERT_TRUE(probe);
  // The axis is held from 0.0 to 1.0 s. One frame at 2 m/s covers about 0.067 m, more than the
  // tolerance, so gaining or losing a frame of input fails here.
  EXPECT_NEAR((*probe)["position"][0].get<double>(), 2.0, 0.05) << "one second of Horizontal at 2 m/s";
  // Relies on the component with `buttonDownCount` being the first one on the Probe entity.
  const Json& fields = (*probe)["components"][0]["fields"];
  EXPECT_EQ(fields["buttonDownCount"], 1);
  EXPECT_EQ((*EntityNamed(r.dump, "Lamp"))["activeSelf"], false);
  EXPECT_TRUE(r.dump["settings"].is_object());
}

TEST_F(SkyreachRunTest, SameSeedAndScriptGiveTheSameDump) {
  const fs::path script = Write("s.json", R"({ "events": [ { "t": 0.1, "axis": "Vertical", "value": -1 } ] })");
  // Both runs use the same store, so the second one also starts from whatever the first saved.
  auto once = [&] {
    RunResult r = Start({"--headless", "--scene", "Test", "--frames", "45", "--seed", "7", "--script", script.string(),
                   "--prefs", (dir_ / "p.db").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Json d = r.dump;
    for (Json& e : d["entities"]) e.erase("id");  // instance ids count from process start anyway
    // Compared as text: the JSON library sorts object keys by default, but the order of entities
    // in the array counts. The log and settings are left out.
    return d["entities"].dump();
  };
  EXPECT_EQ(once(), once());
}

TEST_F(SkyreachRunTest, BadInputIsAClearErrorAndExitCodeTwo) {
  const fs::path badScript = Write("bad.json", R"({ "events": [ { "t": 1, "key": "nokey", "down": true } ] })");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // One case each for the scene name, a number argument and the script's contents. Events are
  // counted from 0 in the message.
  const std::vector<Case> cases = {
      {{"--headless", "--scene", "Nowhere", "--frames", "1"}, "no scene named 'Nowhere'"},
      {{"--headless", "--frames", "x"}, "--frames takes a whole number"},
      {{"--headless", "--scene", "Test", "--frames", "1", "--script", badScript.string()}, "event 0: unknown key"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--prefs");
    args.push_back((dir_ / "p.db").string());
    RunResult r = Start(args);
    // EXPECT lets the remaining cases run after one fails, and the message text tells which case
    // it was.
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// No scene is named on the command line, so the run has to come to the broken one through
// project.json, whose path is relative to the content folder.
TEST_F(SkyreachRunTest, ABrokenSceneFileNamesTheFileAndField) {
  Write("content/project.json", R"({"build": [{"name": "Broken", "path": "scenes/broken.json"}]})");
  Write("content/scenes/broken.json", R"({"entities": [{"name": "Hero", "layer": "NoSuchLayer"}]})");
  RunResult r = Start({"--headless", "--frames", "1", "--content", (dir_ / "content").string(), "--prefs", (dir_ / "p.db").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("broken.json: entity 'Hero': field 'layer': unknown layer"), std::string::npos) << r.err;
}

TEST_F(SkyreachRunTest, HeroWalksThenSprintsAtTheRootSpeedsOfItsAnimations) {
  const fs::path script = Write("walk.json", R"({ "events": [
    { "t": 0.5, "axis": "Vertical", "value": 1 },
    { "t": 5.5, "button": "Sprint", "down": true },
    { "t": 8.5, "button": "Sprint", "down": false } ] })");
  // Each call is a fresh run of the same script stopped at another time, so the results are
  // samples of one walk. The entity is returned by value because the dump ends with the call.
  auto heroAt = [&](const char* seconds) {
    RunResult r = Start({"--headless", "--scene", "HeroTest", "--seconds", seconds, "--script", script.string(),
                         "--prefs", (dir_ / "p.db").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Json* hero = EntityNamed(r.dump, "Hero");
    return hero ? *hero : Json();
  };
  const Json walked = heroAt("5.5");
  // heroAt gives a null value when the hero is missing; stop before indexing into it.
  ASSERT_FALSE(walked.is_null());
  const double walkZ = walked["position"][2].get<double>();
  // Forward is held from 0.5 to 5.5 s, so 5 s × 5 m/s = 25 m; the tolerance accepts 22 to 28 m.
  EXPECT_NEAR(walkZ, 25.0, 3.0) << "five seconds at the run clip's 5 m/s";
  EXPECT_NEAR(walked["position"][1].get<double>(), 0.0, 0.05) << "on the ground";
  EXPECT_FALSE(walked["animator"]["parameters"]["isSprinting"].get<bool>());

  // 7 s lies inside the sprint, which the script holds from 5.5 to 8.5 s.
  const Json sprinting = heroAt("7");
  EXPECT_TRUE(sprinting["animator"]["parameters"]["isSprinting"].get<bool>());
  EXPECT_NEAR(sprinting["animator"]["parameters"]["Forward"].get<double>(), 2.0, 0.05);
  const Json after = heroAt("8.5");
  // Distance over the three sprint seconds, measured from the end of the walk: going from 25 m to
  // 50 m would give about 8.3 m/s.
  const double sprintSpeed = (after["position"][2].get<double>() - walkZ) / 3.0;
  EXPECT_GT(sprintSpeed, 8.0) << "sprint: the 8 m/s clip plus the motor's forward boost";
}

TEST_F(SkyreachRunTest, SplashThenMenuThenPlayLoadsTheCityWithTheHeroOnTheStreet) {
  // The menu's play button sits at the screen centre, 10 px up (bottom-left origin, 960 x 540).
  const fs::path script = Write("flow.json", R"({ "events": [
    { "t": 3.0, "pointer": "down", "id": 0, "x": 480, "y": 280 },
    { "t": 3.1, "pointer": "up", "id": 0, "x": 480, "y": 280 } ] })");
  // The fresh store makes this a first run, and `online` matters because the splash does not move
  // on when offline. The tap at 3.0 s needs the menu to be up by then.
  RunResult r = Start({"--headless", "--seconds", "6", "--network", "online", "--script", script.string(), "--prefs",
                       (dir_ / "fresh.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump["activeScene"]["name"], "City");
  const Json* hero = EntityNamed(r.dump, "Hero");
  ASSERT_TRUE(hero);
  // Accepts 0.05 to 0.25 m, so a hero standing at height 0 fails.
  EXPECT_NEAR((*hero)["position"][1].get<double>(), 0.15, 0.1) << "standing on the pavement";
  EXPECT_EQ(r.dump["settings"]["FirstRun"], 1);
  EXPECT_EQ(r.dump["settings"]["audio"], 1) << "a fresh install starts with audio on";
  int ads = 0;
  for (const Json& line : r.dump["log"]) ads += line["text"] == "ad request: interstitial";
  EXPECT_EQ(ads, 1) << "one interstitial for the one load";
}

TEST_F(SkyreachRunTest, OfflineTheSplashKeepsItsAlertAndNeverLeaves) {
  // The online flow has left the splash by 3 s, so still being there after 4 s shows that it is
  // held.
  RunResult r = Start({"--headless", "--seconds", "4", "--network", "offline", "--prefs", (dir_ / "p.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump["activeScene"]["name"], "Splash");
  EXPECT_EQ((*EntityNamed(r.dump, "Alert"))["activeSelf"], true);
}

// Forward is held for 4.5 s, about 22 m at 5 m/s, enough to reach the objective 14 m away.
TEST_F(SkyreachRunTest, TheFirstMissionFromAFreshStorePaysAndStartsTheSecond) {
  // The warm-up objective stands 14 m ahead of the hero's start.
  const fs::path script = Write("m1.json", R"({ "events": [
    { "t": 0.5, "axis": "Vertical", "value": 1 }, { "t": 5.0, "axis": "Vertical", "value": 0 } ] })");
  RunResult r = Start({"--headless", "--scene", "City", "--seconds", "6", "--controls", "simple", "--script",
                       script.string(), "--prefs", (dir_ / "fresh.db").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.dump["settings"]["Coins"], 50);
  EXPECT_EQ(r.dump["settings"]["CurrentLevel"], 1);
  // Returns a marker text when the entity or its Text is missing, so the failed comparison shows
  // which one it was.
  auto textOf = [&](const std::string& name) {
    const Json* e = EntityNamed(r.dump, name);
    if (!e) return std::string("<missing>");
    for (const Json& c : (*e)["components"])
      if (c["type"] == "Text") return c["fields"]["text"].get<std::string>();
    return std::string("<no text>");
  };
  EXPECT_EQ(textOf("MissionText"), "Mission Passed!");
  EXPECT_EQ(textOf("ObjectiveText"), "Meet your contact in the park");
  EXPECT_EQ((*EntityNamed(r.dump, "Meet at the park"))["activeSelf"], true);
}
