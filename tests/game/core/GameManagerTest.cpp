// The game manager: start-up audio from the settings store, pause, loading bar, restart timing.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/ads/AddsCalling.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/player/GameControl.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// The fixture's tests run the manager in a world whose build list holds two tiny scene files in a
// temporary directory, with a settings store kept on disk. A test calls Build to create the
// menu-like entities, then steps frames and reads the audio sources, the time scale, the active
// scene and the stored keys. The store is a real file so that OpenStore can close and reopen it
// halfway, which plays the part of a new launch. The raw pointers belong to the scene of the last
// Build, so tests that cross a scene load follow those entities through a Ref.
class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUITypes();
    RegisterGameTypes();
    AudioSystem::SetNullDevice(true);
    // The process id keeps test processes that run side by side from sharing one prefs.db and
    // deleting each other's files.
    dir_ = fs::temp_directory_path() / ("skyreach_gm_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "scenes");
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk before a scene load reads it.
    std::ofstream(dir_ / "scenes/a.json") << R"({"entities": [{"name": "A"}]})";
    std::ofstream(dir_ / "scenes/b.json") << R"({"entities": [{"name": "B"}]})";
    // The content root is shared by the whole process, so the old one is kept for TearDown to put
    // back.
    oldRoot_ = ContentRoot();
    SetContentRoot(dir_.string());
    // The position in this list is the build index: LoadScene(1) reads b.json, and the scene is
    // then named "MainMenu" after the list, not after the entity inside.
    f.world.scenes().SetBuildList({{"A", "scenes/a.json"}, {"MainMenu", "scenes/b.json"}});
    Application::Reset();
    path_ = (dir_ / "prefs.db").string();
    OpenStore();
  }
  void TearDown() override {
    // The current store is a plain pointer to what store_ owns, so it is cleared before the store
    // is destroyed. The directory goes last, once the database in it is closed.
    SettingsStore::SetCurrent(nullptr);
    store_.reset();
    SetContentRoot(oldRoot_);
    fs::remove_all(dir_);
  }
  // Closes the old store before opening the same path again, so the new one knows only what
  // reached the file.
  void OpenStore() {
    SettingsStore::SetCurrent(nullptr);
    store_.reset();
    std::string err;
    store_ = SettingsStore::Open(path_, &err);
    ASSERT_TRUE(store_) << err;
    SettingsStore::SetCurrent(store_.get());
  }

  // A scene like the menu: prefs, manager with buttons, loading screen and bar, one audio source.
  GameManager* Build() {
    f.Create("Prefs")->AddComponent<PlayerPrefsManager>();
    mute = f.Create("Mute");
    unmute = f.Create("Unmute");
    loading = f.Create("Loading");
    bar = f.Create("Bar")->AddComponent<Image>();
    music = f.Create("Music")->AddComponent<AudioSource>();
    auto* gm = f.Create("GameManager")->AddComponent<GameManager>();
    gm->audioMuteBtn = mute;
    gm->audioUnmuteBtn = unmute;
    gm->loadingScreen = loading;
    gm->loadingBar = bar;
    return gm;
  }

  test::SceneFixture f;
  fs::path dir_;
  std::string oldRoot_, path_;
  std::unique_ptr<SettingsStore> store_;
  Entity *mute = nullptr, *unmute = nullptr, *loading = nullptr;
  Image* bar = nullptr;
  AudioSource* music = nullptr;
};

}  // namespace

TEST_F(GameManagerTest, FirstLaunchTurnsAudioOnAndWritesBothKeys) {
  GameManager* gm = Build();
  f.Step();
  EXPECT_EQ(store_->GetInt("audio"), 1);
  EXPECT_EQ(store_->GetInt("FirstRun"), 1);
  // The buttons show what a tap would do, not the present state: with audio on, the mute button is
  // the one on show.
  EXPECT_TRUE(mute->activeSelf());
  EXPECT_FALSE(unmute->activeSelf());
  EXPECT_TRUE(music->enabled());
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(GameManager::Instance(), gm);
}

// Two keys decide how a launch sounds. With "FirstRun" at 1 the stored "audio" value is applied,
// so a muted game starts muted. Quit writes 0 to "FirstRun", and the next start then behaves like
// a first launch and sets "audio" to 1.
TEST_F(GameManagerTest, MutedAndKilledStartsMutedButMutedAndQuitStartsWithAudio) {
  Build();
  f.Step();
  GameManager::Instance()->TriggerAudio(false);
  f.Step();
  EXPECT_FALSE(music->enabled());
  // Killed: the store is reopened as at the next launch; "FirstRun" is still 1.
  OpenStore();
  // The empty scene removes the old manager and its sources, so the next Build makes a manager
  // that starts against the reopened store.
  f.LoadJson(Json::parse(R"({"entities": []})"), "Next");
  Build();
  f.Step();
  EXPECT_FALSE(music->enabled()) << "the stored choice is applied";
  EXPECT_TRUE(unmute->activeSelf());
  GameManager::Instance()->Quit();
  EXPECT_EQ(store_->GetInt("FirstRun"), 0);
  OpenStore();
  f.LoadJson(Json::parse(R"({"entities": []})"), "Again");
  Build();
  f.Step();
  EXPECT_TRUE(music->enabled()) << "after Quit the next launch starts with audio on";
  EXPECT_EQ(store_->GetInt("audio"), 1);
}

TEST_F(GameManagerTest, PauseSilencesEverySourceAndUnpauseRestoresTheStoredChoice) {
  GameManager* gm = Build();
  f.Step();
  gm->Pause(true);
  // The time scale changes within the call, while the sources are checked only after the next
  // frame. That frame has to do its work although game time stands still.
  EXPECT_EQ(Time::timeScale(), 0.0f);
  f.Step();
  EXPECT_FALSE(music->enabled());
  // Created while paused and enabled by default, so it goes quiet only if the manager looks for
  // sources again after the pause began.
  auto* late = f.Create("Late")->AddComponent<AudioSource>();
  f.Step();
  EXPECT_FALSE(late->enabled()) << "sources that appear later follow too";
  gm->Pause(false);
  f.Step();
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(music->enabled());
  EXPECT_TRUE(late->enabled());
}

TEST_F(GameManagerTest, LosingFocusPausesPlayButNotMenusAndRegainingItResumesOnlyItsOwnPause) {
  GameManager* gm = Build();
  f.Step();
  f.world.BroadcastApplicationFocus(false);  // a menu: no player controls in the scene
  EXPECT_EQ(Time::timeScale(), 1.0f);
  f.world.BroadcastApplicationFocus(true);

  // A GameControl in the scene is what makes losing focus count as an interruption of play.
  f.Create("Controls")->AddComponent<GameControl>();
  f.Step();
  f.world.BroadcastApplicationFocus(false);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(gm->forceStopAudio);
  f.world.BroadcastApplicationFocus(true);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(gm->forceStopAudio);

  // The order matters: the game is already paused when focus goes. If that loss were taken as the
  // manager's own pause, the returning focus would set the time scale back to 1.
  gm->Pause(true);  // paused by the game itself: the focus coming back must not resume it
  f.world.BroadcastApplicationFocus(false);
  f.world.BroadcastApplicationFocus(true);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  gm->Pause(false);
}

namespace {

// Samples the bar after the load routine's update of each frame (with `screen` set, only while
// that loading screen shows).
struct BarProbe : Component {
  // A Ref turns empty when its target is destroyed, so the probe can test it in each frame.
  Ref<Image> bar;
  Ref<Entity> screen;
  // Belongs to the test body; it must be set before the first step, because LateUpdate writes
  // through it.
  std::vector<float>* fills = nullptr;
  void LateUpdate() override {
    if (screen && !screen->activeSelf()) return;
    if (bar) fills->push_back(bar->fillAmount);
  }
};

}  // namespace

TEST_F(GameManagerTest, LoadingBarShowsProgressOverPointNineAndOneRequestAtATime) {
  GameManager* gm = Build();
  gm->loadingBarFillSeconds = 0;  // no shortest fill time: the bar is the bare progress
  f.Step();
  // The request count is static and may already be raised by earlier tests, so only the difference
  // is checked.
  const int adsBefore = AddsCalling::interstitialRequests();
  gm->LoadScene(1);
  gm->LoadScene(1);  // a double tap
  EXPECT_EQ(AddsCalling::interstitialRequests(), adsBefore + 1);
  std::vector<float> fills;
  auto* probe = f.Create("Probe")->AddComponent<BarProbe>();
  probe->bar = bar;
  probe->fills = &fills;
  // Zero marks the frames in which the load routine has not yet written the bar; those samples are
  // dropped below.
  bar->fillAmount = 0;
  Ref<BarProbe> rprobe = probe;
  // The probe lives in the old scene, so its Ref turns empty at the switch and ends the loop; 20
  // frames is only the upper limit.
  for (int i = 0; i < 20 && rprobe; ++i) f.Step();
  fills.erase(std::remove(fills.begin(), fills.end(), 0.0f), fills.end());
  // Progress is divided by 0.9: 0.45 / 0.9 = 0.5 and 0.9 / 0.9 = 1. Only two samples are left
  // because the bar has no fill time to stretch them over more frames.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_NEAR(fills[0], 0.5f, 1e-4f) << "progress 0.45 shows half full";
  EXPECT_NEAR(fills[1], 1.0f, 1e-4f) << "progress 0.9 shows full";
  EXPECT_EQ(f.world.activeScene().name(), "MainMenu");
}

TEST_F(GameManagerTest, AQuickLoadKeepsTheScreenUpWhileTheBarFillsThenSwitches) {
  GameManager* gm = Build();
  f.Step();
  gm->LoadScene(1);
  const float fillSeconds = gm->loadingBarFillSeconds;  // the manager goes with the old scene
  std::vector<float> fills;
  auto* probe = f.Create("Probe")->AddComponent<BarProbe>();
  probe->bar = bar;
  probe->fills = &fills;
  Ref<BarProbe> rprobe = probe;
  Ref<Entity> screen = loading;
  probe->screen = loading;
  int shownFrames = 0;
  for (int i = 0; i < 60 && rprobe; ++i) {
    f.Step();
    // On the frame of the switch the screen is already destroyed, so the Ref is tested first and
    // that frame is not counted.
    if (screen && screen->activeSelf()) ++shownFrames;
  }
  EXPECT_EQ(f.world.activeScene().name(), "MainMenu") << "the load finished";
  EXPECT_GE(shownFrames * test::SceneFixture::kFrame, fillSeconds - 1e-4f)
      << "the file is read in two frames; the screen still shows while the bar fills";
  fills.erase(std::remove(fills.begin(), fills.end(), 0.0f), fills.end());
  ASSERT_GE(fills.size(), 10u);
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end())) << "the bar never goes back";
  // A steady fill has its middle sample near one half, whereas a bar that jumped from empty to
  // full would give a value near 0 or 1. Dropping the zeros first keeps the waiting frames from
  // shifting the middle.
  EXPECT_GT(fills[fills.size() / 2], 0.2f);
  EXPECT_LT(fills[fills.size() / 2], 0.8f) << "seen part-filled, not only empty and full";
  EXPECT_FLOAT_EQ(fills.back(), 1.0f) << "full before the new scene replaces the screen";
}

TEST(LoadingBarFill, FollowsTheProgressNeverAheadOfItAndNoFasterThanTheFillTime) {
  struct Case {
    const char* what;
    float shown, progress, dt, fillSeconds, expected;
  };
  // The rows follow one rule: the target is progress / 0.9, at most 1, and the bar moves towards
  // it by at most dt / fillSeconds and never back. In the first row the target is 0.27 / 0.9 = 0.3
  // and the step could reach 0.2 + 0.1 / 0.5 = 0.4, so 0.3 wins. In the second the target is 1 and
  // the step limits it to 0.4. In the fifth the target falls to 0.2, so 0.6 stays. A fill time of
  // 0 lifts the limit, even with dt at 0.
  const Case cases[] = {
      {"slow progress is shown as it is", 0.2f, 0.27f, 0.1f, 0.5f, 0.3f},
      {"quick progress is reached at the fill rate", 0.2f, 0.9f, 0.1f, 0.5f, 0.4f},
      {"the last step stops at full", 0.9f, 0.9f, 0.1f, 0.5f, 1.0f},
      {"beyond 0.9 is full, no more", 0.0f, 1.0f, 10.0f, 0.5f, 1.0f},
      {"a fall of the progress keeps the bar", 0.6f, 0.18f, 0.1f, 0.5f, 0.6f},
      {"no fill time shows the bare progress", 0.0f, 0.45f, 0.0f, 0.0f, 0.5f},
      {"a frame of no time moves nothing", 0.3f, 0.9f, 0.0f, 0.5f, 0.3f},
      {"negative time moves nothing", 0.3f, 0.9f, -1.0f, 0.5f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(GameManager::LoadingBarFill(c.shown, c.progress, c.dt, c.fillSeconds), c.expected, 1e-5f);
  }
}

TEST_F(GameManagerTest, RestartShowsTheLoadingScreenOfTheSameSceneFiveSecondsPlusTheAdWaitLater) {
  // This comes before Build, because entities made earlier would belong to the scene being
  // replaced.
  f.world.scenes().LoadScene(0);  // the active scene gets build index 0
  GameManager* gm = Build();
  f.Step();
  gm->Restart();
  gm->Restart();  // ignored while one is pending
  // 5.2 s lies between the 5 s restart delay and the 5.3 s at which the screen is due.
  f.StepSeconds(5.2f);
  EXPECT_FALSE(loading->activeSelf());
  // The screen shows until the reloaded scene replaces it (and destroys it): read it only while
  // it exists, frame by frame.
  Ref<Entity> screen = loading;
  // -1 means not seen yet. Only the first sighting is stored, and if there is none the value stays
  // -1 and fails the check below.
  float shownAt = -1;
  for (int frame = 1; frame <= 30 && screen; ++frame) {
    f.Step();
    if (screen && screen->activeSelf() && shownAt < 0) shownAt = 5.2f + frame * test::SceneFixture::kFrame;
  }
  EXPECT_NEAR(shownAt, 5.3f, 0.07f) << "5 s, then the 0.3 s wait of the load routine";
  f.StepSeconds(0.5f);
  EXPECT_EQ(f.world.activeScene().name(), "A");
  EXPECT_NE(f.world.Find("A"), nullptr);
}

TEST_F(GameManagerTest, ButtonClickWithoutAClipDoesNothingAndBadLinksLogAddException) {
  GameManager* gm = Build();
  f.Step();
  // No check follows: Build sets no clip, and the call only has to return.
  gm->PlayButtonAudio();
  Application::SetHeadless(true);
  gm->Redirect("file:///etc/passwd");
  EXPECT_TRUE(Log::Contains("add exception"));
}

TEST_F(GameManagerTest, TheAudioSettingReachesSourcesOnceTheirEntityIsActive) {
  GameManager* gm = Build();
  Entity* hidden = f.Create("Hidden");
  // Deactivated before the source is added, so the source is never part of an active entity until
  // the test turns it on.
  hidden->SetActive(false);
  auto* waiting = hidden->AddComponent<AudioSource>();
  f.Step();
  gm->TriggerAudio(false);
  f.Step();
  EXPECT_FALSE(music->enabled());
  EXPECT_TRUE(waiting->enabled()) << "an inactive entity's source is left as it is";
  hidden->SetActive(true);
  f.Step();
  EXPECT_FALSE(waiting->enabled());
  // Both sources are read without a step in between, so switching audio on has to reach active
  // entities within the call itself.
  gm->TriggerAudio(true);
  EXPECT_TRUE(music->enabled());
  EXPECT_TRUE(waiting->enabled());
}
