// The splash waits for a connection, then loads the menu; small self-hiding panels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/core/GoAwayAtEscapeKey.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/core/Splash.h"
#include "game/core/internetChecker.h"
#include "game/core/load.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// The tests set the connection state by an override instead of the real network, step the world a
// given number of seconds and look at which scene is active and which panels show. Times are
// checked just before and just after the expected moment, since frames do not land exactly on it.
// The override, the current store and the content root outlive a test, so TearDown resets all
// three. The store is in memory because no test here reopens it.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    dir_ = fs::temp_directory_path() / ("skyreach_splash_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes/splash.json") << R"({"entities": []})";
    std::ofstream(dir_ / "scenes/menu.json") << R"({"entities": [{"name": "MenuRoot"}]})";
    oldRoot_ = ContentRoot();
    SetContentRoot(dir_.string());
    f.world.scenes().SetBuildList({{"Splash", "scenes/splash.json"}, {"MainMenu", "scenes/menu.json"}});
    Application::Reset();
    store_ = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store_.get());
  }
  void TearDown() override {
    SettingsStore::SetCurrent(nullptr);
    // An empty optional removes the override, so later tests in the same process do not inherit a
    // made-up connection.
    Application::SetReachabilityOverride(std::nullopt);
    SetContentRoot(oldRoot_);
    fs::remove_all(dir_);
  }

  // Hands the alert back through the reference, because tests need both objects. The alert starts
  // hidden, so if it shows later, the splash has turned it on.
  Splash* MakeSplash(Entity*& alert) {
    alert = f.Create("Alert");
    alert->SetActive(false);
    auto* s = f.Create("Splash")->AddComponent<Splash>();
    s->Alert = alert;
    return s;
  }

  test::SceneFixture f;
  fs::path dir_;
  std::string oldRoot_;
  std::unique_ptr<SettingsStore> store_;
};

}  // namespace

TEST_F(SplashTest, WithAConnectionTheMenuLoadsAboutTwoSecondsLaterAndTheAlertNeverShows) {
  // Set before the first step, since the splash may look at the connection from its first frame
  // on.
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  Entity* alert = nullptr;
  MakeSplash(alert);
  // The raw pointer is good only until the scene changes; the Ref can still be asked afterwards
  // whether the alert exists.
  Ref<Entity> ralert = alert;
  // 1.9 s is just short of the two-second wait, and the 0.3 s added below makes 2.2 s, just past
  // it. "Test" is the name of the scene the fixture starts in.
  f.StepSeconds(1.9f);
  EXPECT_EQ(f.world.activeScene().name(), "Test");
  EXPECT_FALSE(alert->activeSelf());
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
  f.StepSeconds(0.3f);
  EXPECT_EQ(f.world.activeScene().name(), "MainMenu");
  EXPECT_FALSE(ralert) << "the splash scene is gone";
}

TEST_F(SplashTest, WithoutAConnectionTheAlertStaysUntilConnectedThenTheLoadStartsWithinAFrame) {
  Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  Entity* alert = nullptr;
  MakeSplash(alert);
  // Five seconds is well over the two-second wait, so still being in "Test" shows that the wait
  // does not run without a connection.
  f.StepSeconds(5);
  EXPECT_TRUE(alert->activeSelf());
  EXPECT_EQ(f.world.activeScene().name(), "Test");
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  f.Step();
  EXPECT_FALSE(alert->activeSelf()) << "the load routine hides the alert when it starts";
  // The two seconds count from the moment the connection came, not from the start of the splash,
  // so another 2.2 s are needed.
  f.StepSeconds(2.2f);
  EXPECT_EQ(f.world.activeScene().name(), "MainMenu");
}

TEST_F(SplashTest, GoingToTheBackgroundDuringTheSplashQuits) {
  Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  Entity* alert = nullptr;
  MakeSplash(alert);
  f.Step();
  EXPECT_FALSE(Application::QuitRequested());
  // The quit request is read without a step, so the splash must react inside the broadcast.
  f.world.BroadcastApplicationPause(true);
  EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(SplashTest, InternetCheckerMirrorsTheConnection) {
  Entity* alert = f.Create("AlertCanvas");
  auto* checker = f.Create("Checker")->AddComponent<internetChecker>();
  checker->AlertCanvas = alert;
  Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  f.Step();
  EXPECT_TRUE(alert->activeSelf());
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  f.Step();
  EXPECT_FALSE(alert->activeSelf());
}

TEST_F(SplashTest, LoadPanelHidesFourSecondsAfterItStartsAndEscapePanelOnTheBackKeyRelease) {
  // A key release is a change between two frames, so the world needs the input system that keeps
  // track of it.
  f.world.GetOrAddSystem<InputSystem>();
  Entity* timed = f.Create("Timed");
  timed->AddComponent<load>();
  Entity* back = f.Create("Back");
  back->AddComponent<GoAwayAtEscapeKey>();
  f.StepSeconds(3.9f);
  EXPECT_TRUE(timed->activeSelf());
  f.StepSeconds(0.2f);
  EXPECT_FALSE(timed->activeSelf());

  Input::SetKey(KeyCode::Escape, true);
  // Two frames with the key held cover both the frame of the press and one where it is merely
  // down.
  f.Step(2);
  EXPECT_TRUE(back->activeSelf()) << "pressing is not enough: the release closes it";
  Input::SetKey(KeyCode::Escape, false);
  f.Step();
  EXPECT_FALSE(back->activeSelf());
}

TEST_F(SplashTest, PrefsManagerReadsZeroForMissingKeysAndIsFoundAgainAfterASceneChange) {
  auto* a = f.Create("Prefs")->AddComponent<PlayerPrefsManager>();
  EXPECT_EQ(PlayerPrefsManager::Instance(), a);
  EXPECT_EQ(a->GetPrefs(a->coinPrefName), 0);
  a->SetPrefs(a->audioString, 0);
  f.LoadJson(Json::parse(R"({"entities": [{"name": "Prefs2", "components": [{"type": "PlayerPrefsManager"}]}]})"), "Other");
  PlayerPrefsManager* b = PlayerPrefsManager::Instance();
  ASSERT_NE(b, nullptr);
  // The name tells the new manager from the old one; comparing addresses would not do, as a new
  // object may get the memory of the destroyed one.
  EXPECT_EQ(b->entity().name, "Prefs2");
  EXPECT_EQ(b->GetPrefs("audio"), 0) << "a write is seen from any later scene";
  // The JSON gives this component no fields, so the key names checked here are its defaults.
  EXPECT_EQ(b->coinPrefName, "Coins");
  EXPECT_EQ(b->currentLevelPrefName, "CurrentLevel");
}
