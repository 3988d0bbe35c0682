// Hostile input through the real program: huge axis values, touches far outside the screen,
// thousands of events in one frame, every button and key held at once in every scene. The game
// must not crash, must not put NaN or infinity into any transform, must report no error a plain
// run of the same scene does not report, and must not be left in a stuck state.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "engine/input/Input.h"

namespace skyreach::test {
namespace {

const std::vector<std::string> kButtons = {"Jump", "Sprint", "Fire1", "Fire2", "Fire3", "VehicleInteraction", "Submit", "Cancel"};
const std::vector<std::string> kAxes = {"Horizontal", "Vertical", "UpDown", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
                                        "Camera X", "Camera Y", "HorizontalJoystick", "VerticalJoystick"};

std::vector<std::string> AllKeys() {
  std::vector<std::string> keys = {"backspace", "tab", "return", "escape", "space", "delete", "up", "down", "right", "left",
                                   "insert", "home", "end", "page up", "page down", "right shift", "left shift",
                                   "right ctrl", "left ctrl", "right alt", "left alt", "mouse 0", "mouse 1", "mouse 2"};
  for (char c = 'a'; c <= 'z'; ++c) keys.push_back(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) keys.push_back(std::string(1, c));
  for (int f = 1; f <= 12; ++f) keys.push_back("f" + std::to_string(f));
  return keys;
}

Json Axis(double t, const std::string& name, double value) { return {{"t", t}, {"axis", name}, {"value", value}}; }
Json Button(double t, const std::string& name, bool down) { return {{"t", t}, {"button", name}, {"down", down}}; }
Json Key(double t, const std::string& name, bool down) { return {{"t", t}, {"key", name}, {"down", down}}; }
Json Touch(double t, const char* phase, int id, double x, double y) {
  return {{"t", t}, {"pointer", phase}, {"id", id}, {"x", x}, {"y", y}};
}
Json Mouse(double t, const char* phase, int button, double x, double y) {
  return {{"t", t}, {"pointer", phase}, {"mouse", true}, {"button", button}, {"x", x}, {"y", y}};
}

/// Every button, key, mouse button and ten fingers down at `down`, all released at `up`.
void PressEverything(Json& events, double down, double up) {
  for (const std::string& b : kButtons) events.push_back(Button(down, b, true));
  for (const std::string& k : AllKeys()) events.push_back(Key(down, k, true));
  for (int m = 0; m < 3; ++m) events.push_back(Mouse(down, "down", m, 480, 270));
  for (int id = 0; id < 10; ++id) events.push_back(Touch(down, "down", id, 96.0 * id + 10, 54.0 * id + 5));
  for (const std::string& a : kAxes) events.push_back(Axis(down, a, 1));
  for (const std::string& b : kButtons) events.push_back(Button(up, b, false));
  for (const std::string& k : AllKeys()) events.push_back(Key(up, k, false));
  for (int m = 0; m < 3; ++m) events.push_back(Mouse(up, "up", m, 480, 270));
  for (int id = 0; id < 10; ++id) events.push_back(Touch(up, "up", id, 96.0 * id + 10, 54.0 * id + 5));
  for (const std::string& a : kAxes) events.push_back(Axis(up, a, 0));
}

class HostileInputTest : public ::testing::Test {
 protected:
  ProgramResult Run(const std::string& scene, const std::string& seconds, const Json& events, const std::string& name = "s") {
    std::vector<std::string> args = {"--headless", "--seconds", seconds, "--network", "online", "--prefs",
                                     (dir_.path() / (name + ".db")).string()};
    if (!scene.empty()) {
      args.push_back("--scene");
      args.push_back(scene);
    }
    if (!events.is_null()) {
      args.push_back("--script");
      args.push_back(dir_.Write(name + ".json", Json{{"events", events}}.dump()).string());
    }
    return RunProgram(dir_.path(), args);
  }

  /// The run ended normally, every transform is finite, and it logged no error that the plain
  /// run of the same scene (no script) does not log.
  void ExpectSurvived(const ProgramResult& r, const ProgramResult& plain, const std::string& what) {
    ASSERT_EQ(r.signal, 0) << what << ": killed by signal " << r.signal << "\n" << r.err.substr(0, 4000);
    ASSERT_EQ(r.exitCode, 0) << what << "\n" << r.err.substr(0, 4000);
    ASSERT_TRUE(r.dump.is_object()) << what << ": no dump";
    EXPECT_EQ(r.NonFiniteTransforms(), std::vector<std::string>{}) << what;
    const std::vector<std::string> known = plain.LogLines("error");
    const std::set<std::string> expected(known.begin(), known.end());
    for (const std::string& line : r.LogLines("error"))
      EXPECT_TRUE(expected.count(line)) << what << ": new error: " << line;
  }

  ScratchDir dir_{"hostile-input"};
};

TEST_F(HostileInputTest, NonFiniteAxisValuesFromCodeReadAsReleased) {
  // Scripts cannot carry NaN (JSON has none, and 1e39 is refused); a control's own arithmetic can.
  engine::Input::Reset();
  engine::Input::SetDeviceAxis("Horizontal", 0.5f);
  engine::Input::SetDeviceAxis("Horizontal", std::nanf(""));
  EXPECT_EQ(engine::Input::GetAxis("Horizontal"), 0.0f);
  engine::Input::SetDeviceAxis("Camera X", INFINITY);
  EXPECT_EQ(engine::Input::GetAxisRaw("Camera X"), 0.0f);
  engine::VirtualInput::SetAxis("Vertical", -INFINITY);
  EXPECT_EQ(engine::VirtualInput::GetAxis("Vertical"), 0.0f);
  engine::VirtualInput::SetAxis("Vertical", std::nanf(""));
  EXPECT_EQ(engine::VirtualInput::GetAxis("Vertical"), 0.0f);
  engine::Input::Reset();
}

TEST_F(HostileInputTest, HugeAxisValuesEveryFrameLeaveTheHeroFiniteAndItStopsWhenReleased) {
  Json events = Json::array();
  const double big = 3.4e38;  // the largest a float holds; a script refuses more
  for (int frame = 0; frame < 60; ++frame) {
    const double t = 0.2 + frame / 30.0, sign = frame % 2 ? -1 : 1;
    for (const std::string& a : kAxes) events.push_back(Axis(t, a, sign * big));
  }
  for (const std::string& a : kAxes) events.push_back(Axis(2.5, a, 0));
  const ProgramResult plain = Run("HeroTest", "4", nullptr, "plain");
  const ProgramResult at4 = Run("HeroTest", "4", events, "at4");
  ExpectSurvived(at4, plain, "huge axes");
  const ProgramResult at5 = Run("HeroTest", "5", events, "at5");
  ExpectSurvived(at5, plain, "huge axes");
  const Json* a = at4.Entity("Hero");
  const Json* b = at5.Entity("Hero");
  ASSERT_TRUE(a && b);
  for (int i : {0, 2})
    EXPECT_NEAR((*a)["position"][i].get<double>(), (*b)["position"][i].get<double>(), 0.1)
        << "released axes: the hero stands still";
  EXPECT_NEAR((*b)["animator"]["parameters"]["Forward"].get<double>(), 0.0, 0.05);
}

TEST_F(HostileInputTest, TouchesFarOutsideTheScreenDoNotStopTheMenuFromWorking) {
  Json events = Json::array();
  const std::vector<std::pair<double, double>> points = {{-1e6, -1e6}, {3.4e38, -3.4e38}, {-3.4e38, 3.4e38}, {960, 540},
                                                          {0, 0},      {961, 541},        {-0.5, 270},       {480, 1e9}};
  double t = 1.9;
  for (size_t i = 0; i < points.size(); ++i) {
    const auto [x, y] = points[i];
    const int id = static_cast<int>(i % 4);
    events.push_back(Touch(t, "down", id, x, y));
    events.push_back(Touch(t + 0.05, "move", id, points[(i + 3) % points.size()].first, y));
    events.push_back(Touch(t + 0.1, "up", id, x, points[(i + 5) % points.size()].second));
    events.push_back(Mouse(t, "down", static_cast<int>(i % 3), x, y));
    events.push_back(Mouse(t + 0.1, "up", static_cast<int>(i % 3), x, y));
    t += 0.12;
  }
  events.push_back(Touch(t, "move", 7, 1e30, 1e30));  // a move and an up for a finger never down
  events.push_back(Touch(t, "up", 8, -1e30, 0));
  // Then the real tap on the menu's play button (as the player would, at the screen centre).
  events.push_back(Touch(3.0, "down", 0, 480, 280));
  events.push_back(Touch(3.1, "up", 0, 480, 280));
  const ProgramResult plain = Run("", "6", Json::array({Touch(3.0, "down", 0, 480, 280), Touch(3.1, "up", 0, 480, 280)}), "plain");
  const ProgramResult r = Run("", "6", events, "hostile");
  ExpectSurvived(r, plain, "touches outside the screen");
  EXPECT_EQ(plain.dump["activeScene"]["name"], "City");
  EXPECT_EQ(r.dump["activeScene"]["name"], "City") << "the play button still works after the hostile touches";
}

TEST_F(HostileInputTest, ThousandsOfEventsInOneFrameChangeNothingOnceTheyAreUndone) {
  // The storm: 5000+ events at one instant, all undone a frame later; then the same walk as the
  // plain run. The hero must end where the plain run's hero ends.
  Json storm = Json::array();
  for (int i = 0; i < 300; ++i) {
    for (const std::string& b : kButtons) storm.push_back(Button(0.5, b, i % 2 == 0));
    storm.push_back(Axis(0.5, kAxes[static_cast<size_t>(i) % kAxes.size()], i % 2 ? 1.0 : -1.0));
  }
  for (int id = 0; id < 2000; ++id) storm.push_back(Touch(0.5, "down", id, id % 960, id % 540));
  for (const std::string& k : AllKeys()) storm.push_back(Key(0.5, k, true));
  Json undo = Json::array();
  for (const std::string& b : kButtons) undo.push_back(Button(0.55, b, false));
  for (const std::string& a : kAxes) undo.push_back(Axis(0.55, a, 0));
  for (int id = 0; id < 2000; ++id) undo.push_back(Touch(0.55, "up", id, 0, 0));
  for (const std::string& k : AllKeys()) undo.push_back(Key(0.55, k, false));
  const Json walk = Json::array({Axis(1.5, "Vertical", 1), Axis(3.5, "Vertical", 0)});

  Json events = storm;
  for (const Json& e : undo) events.push_back(e);
  for (const Json& e : walk) events.push_back(e);
  ASSERT_GT(events.size(), 5000u);
  const ProgramResult plain = Run("HeroTest", "5", walk, "plain");
  const ProgramResult r = Run("HeroTest", "5", events, "storm");
  ExpectSurvived(r, plain, "thousands of events");
  const Json* a = plain.Entity("Hero");
  const Json* b = r.Entity("Hero");
  ASSERT_TRUE(a && b);
  // Pressing Jump/Sprint in the storm may leave the hero a little off the plain run's line; what
  // matters is that it walked the same way and then stopped, not stuck sprinting or turning.
  EXPECT_NEAR((*a)["position"][2].get<double>(), (*b)["position"][2].get<double>(), 2.0);
  EXPECT_FALSE((*b)["animator"]["parameters"]["isSprinting"].get<bool>());
  EXPECT_NEAR((*b)["animator"]["parameters"]["Forward"].get<double>(), 0.0, 0.05);
}

TEST_F(HostileInputTest, EveryButtonKeyAndFingerHeldAtOnceInEverySceneOfTheBuildList) {
  for (const std::string scene : {"Splash", "MainMenu", "City", "Test", "HeroTest"}) {
    Json events = Json::array();
    PressEverything(events, 0.3, 2.0);
    const ProgramResult plain = Run(scene, "3", nullptr, scene + "-plain");
    const ProgramResult r = Run(scene, "3", events, scene);
    // (In the menu a finger lands on the play button: the city loading then is the menu working.)
    ExpectSurvived(r, plain, "everything pressed in " + scene);
    if (const Json* hero = r.Entity("Hero"); hero && hero->contains("animator")) {
      EXPECT_FALSE((*hero)["animator"]["parameters"]["isSprinting"].get<bool>()) << scene << ": released, not sprinting";
    }
  }
}

}  // namespace
}  // namespace skyreach::test
