// The city run through the real program in touch mode: a scripted finger on the HUD joystick and
// a second one dragging the look field turn the camera and walk the hero along the camera's
// direction; scripted damage and energy use show up as HUD bar values in the dump.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the child
// inherits the test's environment.
extern char** environ;

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The program next to this test's build folder (build/tests/x → build/app/skyreach), or
// SKYREACH_BINARY.
fs::path SkyreachBinary() {
  if (const char* env = std::getenv("SKYREACH_BINARY")) return env;
  // /proc/self/exe is a Linux link to the running test, so the result does not depend on the
  // working directory.
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "skyreach";
}

// A file that can't be opened reads as an empty string, which suits its use in failure messages.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the first match in dump order, or null. The pointer leads into the dump, which must
// outlive it.
const Json* EntityNamed(const Json& dump, const std::string& name) {
  for (const Json& e : dump["entities"])
    if (e["name"] == name) return &e;
  return nullptr;
}

const Json* ComponentOf(const Json& entity, const std::string& type) {
  for (const Json& c : entity["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

// The process id in the folder name keeps test processes running side by side apart. Runs within
// one test share the folder, its prefs file included.
class CityTouchScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("skyreach_city_touch_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the script, runs the program to its end and parses the dump it leaves; without a dump
  // the result is a null Json, which the caller must check. EXPECT is used because gtest's ASSERT
  // macros need a function returning void.
  Json Run(const std::string& script, const std::string& seconds) {
    const fs::path binary = SkyreachBinary();
    EXPECT_TRUE(fs::exists(binary)) << "build the skyreach program first: " << binary;
    const fs::path scriptPath = dir_ / "script.json", dump = dir_ / "dump.json", err = dir_ / "stderr.txt";
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the child starts.
    std::ofstream(scriptPath) << script;
    std::vector<std::string> args = {binary.string(), "--headless", "--scene", "City", "--seconds", seconds,
                                     "--script", scriptPath.string(), "--prefs", (dir_ / "p.db").string(),
                                     "--dump", dump.string()};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // list has to end with a null.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's stderr to a file, emptied at each run, so a failed exit can show what the
    // program printed.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 means the child was started.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code has meaning only after a normal exit, hence WIFEXITED first; death by a signal
    // fails as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
    return fs::exists(dump) ? Json::parse(ReadAll(dump)) : Json();
  }

  fs::path dir_;
};

}  // namespace

TEST_F(CityTouchScenarioTest, JoystickAndLookDragWalkTheHeroAlongTheTurnedCameraAndDamageShowsOnTheBars) {
  // Touch mode switched on through the control hub; finger 0 pushes the joystick (centre 150,140,
  // radius 75) fully up, finger 1 drags the look field 45 px to the right: 45 x 100 x 0.02 = 90
  // degrees of yaw, so "forward" becomes east (+X).
  const std::string script = R"({ "events": [
    { "t": 0.1, "call": { "entity": "GameplayUI", "component": "GameControl", "method": "SetControlMode", "arg": 2 } },
    { "t": 0.5, "pointer": "down", "id": 1, "x": 600, "y": 300 },
    { "t": 0.6, "pointer": "move", "id": 1, "x": 615, "y": 300 },
    { "t": 0.7, "pointer": "move", "id": 1, "x": 630, "y": 300 },
    { "t": 0.8, "pointer": "move", "id": 1, "x": 645, "y": 300 },
    { "t": 0.9, "pointer": "up", "id": 1, "x": 645, "y": 300 },
    { "t": 1.5, "pointer": "down", "id": 0, "x": 150, "y": 140 },
    { "t": 1.6, "pointer": "move", "id": 0, "x": 150, "y": 215 },
    { "t": 4.5, "pointer": "up", "id": 0, "x": 150, "y": 215 },
    { "t": 4.6, "call": { "entity": "Hero", "component": "PlayerHealthManager", "method": "GetDamage", "arg": 30 } },
    { "t": 4.7, "call": { "entity": "Hero", "component": "PlayerHealthManager", "method": "GetDamage", "arg": 25 } },
    { "t": 4.8, "call": { "entity": "Hero", "component": "PlayerHealthManager", "method": "ConsumeEnergy", "arg": 4 } }
  ] })";
  // A run without input gives the starting yaw and position, so the checks compare differences and
  // don't depend on where the scene places the hero.
  const Json start = Run(R"({ "events": [] })", "1.2");
  const Json end = Run(script, "5");
  ASSERT_FALSE(start.is_null());
  ASSERT_FALSE(end.is_null());

  const Json* camera = EntityNamed(end, "Main Camera");
  ASSERT_TRUE(camera);
  const Json& orbit = (*ComponentOf(*camera, "PlayerCamera"))["fields"];
  const Json* startCamera = EntityNamed(start, "Main Camera");
  const double yaw0 = (*ComponentOf(*startCamera, "PlayerCamera"))["fields"]["x"].get<double>();
  EXPECT_NEAR(orbit["x"].get<double>() - yaw0, 90.0, 1.0) << "the look drag turned the camera";
  // Adding 360 before fmod keeps the angle from going negative: a start of -170 gives 280, one of
  // 300 gives 30.
  EXPECT_NEAR((*camera)["rotation"][1].get<double>(), std::fmod(yaw0 + 90.0 + 360.0, 360.0), 1.0);

  const Json* hero0 = EntityNamed(start, "Hero");
  const Json* hero = EntityNamed(end, "Hero");
  ASSERT_TRUE(hero0 && hero);
  const double dx = (*hero)["position"][0].get<double>() - (*hero0)["position"][0].get<double>();
  const double dz = (*hero)["position"][2].get<double>() - (*hero0)["position"][2].get<double>();
  // The stick is held up from 1.6 s to 4.5 s, so 8 m asks for an average of under 3 m/s.
  EXPECT_GT(dx, 8.0) << "about three seconds of running along the camera's new forward";
  // At 8 m east this allows 1.2 m sideways, about 8.5 degrees off the line.
  EXPECT_LT(std::abs(dz), 0.15 * dx) << "along the camera direction, not the hero's old facing";
  EXPECT_NEAR((*hero)["rotation"][1].get<double>(), std::fmod(yaw0 + 90.0 + 360.0, 360.0), 10.0)
      << "the hero turned to run that way";

  const Json& health = (*ComponentOf(*hero, "PlayerHealthManager"))["fields"];
  // The two hits take 30 and 25, leaving 45 of 100, which the bar below shows as 0.45.
  EXPECT_FLOAT_EQ(health["health"].get<float>(), 45);
  EXPECT_TRUE(health["isAlive"].get<bool>());
  const Json* healthBar = EntityNamed(end, "HealthBar");
  const Json* energyBar = EntityNamed(end, "EnergyBar");
  ASSERT_TRUE(healthBar && energyBar);
  EXPECT_NEAR((*ComponentOf(*healthBar, "Slider"))["fields"]["value"].get<double>(), 0.45, 1e-5);
  EXPECT_NEAR((*ComponentOf(*energyBar, "Slider"))["fields"]["value"].get<double>(), 0.6, 1e-5);
  const Json* fill = EntityNamed(end, "Fill");  // the health bar's fill comes first
  ASSERT_TRUE(fill);
  const Json& color = (*ComponentOf(*fill, "Image"))["fields"]["color"];
  // An even blend at 0.45 would give about 0.55 red and 0.45 green, so both channels pass 0.4,
  // while a pure red or green fill fails one check.
  EXPECT_GT(color[0].get<double>(), 0.4) << "coloured between low (red) and high (green)";
  EXPECT_GT(color[1].get<double>(), 0.4);
}
