// The timed ad countdown: the "MM:SS" text, when the panel shows, one interstitial per cycle, the
// pause with the game, and that the cycle restarts even when the ad layer fails.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddIds.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/FakeAdNetworks.h"
#include "game/ads/PrimaryAdsScript.h"
#include "game/ui/TimerAds.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

class TimerAdsTest : public ::testing::Test {
 protected:
  // The settings store and the fake networks are in place before the scene is built, so the ad
  // script never meets the real ones. The empty set means that no format is ready: a load fails
  // once its callback is delivered.
  void SetUp() override {
    RegisterGameTypes();
    store_ = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store_.get());
    journal = game::test::InstallFakeNetworks({});
    f = std::make_unique<engine::test::SceneFixture>();
    Entity* ads = f->Create("Ads");
    ads->AddComponent<PrimaryAdsScript>();
    Entity* hud = f->Create("AdTimer");
    timer = hud->AddComponent<TimerAds>();
    panel = f->Create("Timer");
    panel->transform().SetParent(&hud->transform(), false);
    text = panel->AddComponent<Text>();
    panel->SetActive(false);
    timer->Timer = panel;
    timer->timeText = text;
  }
  // The scene goes first, while the networks and the store its components may use still exist. The
  // current store is cleared before the fixture frees it.
  void TearDown() override {
    f.reset();
    AdNetworks::Reset();
    AddIds::Reset();
    Time::SetTimeScale(1);
    SettingsStore::SetCurrent(nullptr);
  }
  // Steps until the remaining time is at most `remaining` (within the running cycle).
  void RunUntilRemaining(float remaining) {
    // The running check matters because the remaining time may already be below the limit during
    // the pause between cycles. The frame limit turns a stuck timer into a failed expectation
    // instead of an endless loop, so returning does not prove the time was reached.
    for (int i = 0; i < 100000 && !(timer->timerIsRunning && timer->timeRemaining <= remaining); ++i) f->Step();
  }

  std::unique_ptr<SettingsStore> store_;
  std::shared_ptr<game::test::AdJournal> journal;
  std::unique_ptr<engine::test::SceneFixture> f;
  TimerAds* timer = nullptr;
  Entity* panel = nullptr;
  Text* text = nullptr;
};

TEST_F(TimerAdsTest, TheCountdownShowsTheRemainingTimePlusOneSecondAsMinutesAndSeconds) {
  struct Case { float remaining; const char* shown; };
  for (const Case& c : {Case{4.3f, "00:05"}, Case{0.2f, "00:01"}, Case{-0.01f, "00:00"}, Case{64.5f, "01:05"},
                        Case{599.0f, "10:00"}}) {
    // 64.5 s becomes 65.5 and reads 01:05 once the fraction is dropped; -0.01 becomes 0.99 and
    // reads 00:00.
    timer->DisplayTime(c.remaining);
    EXPECT_EQ(text->text, c.shown) << c.remaining;
  }
}

TEST_F(TimerAdsTest, EveryCycleShowsThePanelForItsLastSecondsThenAsksForExactlyOneInterstitialAndStartsAgain) {
  // The request counter is static and keeps counting across tests, so only the difference from
  // this value means anything.
  const int before = AddsCalling::interstitialRequests();
  f->Step();
  // In a 240 s cycle, 5.2 s left means 234.8 s have passed, just before the panel is due; 4.3 s
  // left means 235.7 s, just after.
  RunUntilRemaining(5.2f);
  EXPECT_FALSE(panel->activeSelf()) << "hidden until 235 s of the cycle have passed";
  RunUntilRemaining(4.3f);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(text->text, "00:05");
  EXPECT_EQ(AddsCalling::interstitialRequests(), before);

  // Stops on the frame the timer stops, so the 10 s pause below is measured from its beginning.
  for (int i = 0; i < 30 * 6 && timer->timerIsRunning; ++i) f->Step();
  EXPECT_FALSE(timer->timerIsRunning);
  EXPECT_EQ(AddsCalling::interstitialRequests(), before + 1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(Log::Contains("Time has run out!"));
  EXPECT_TRUE(Log::Contains("Resetting Time"));

  f->StepSeconds(9.8f);
  EXPECT_FALSE(timer->timerIsRunning) << "the pause lasts 10 s";
  EXPECT_EQ(AddsCalling::interstitialRequests(), before + 1) << "one request per cycle";
  // 9.8 s and 0.4 s bracket the end of the pause at 10 s.
  f->StepSeconds(0.4f);
  EXPECT_TRUE(timer->timerIsRunning);
  EXPECT_NEAR(timer->timeRemaining, 240, 0.5f);
}

TEST_F(TimerAdsTest, WithALongerCycleThePanelShowsForAllButTheFirst235Seconds) {
  // Set before the first step so that the cycle starts from 300. The panel is then due at 65 s
  // left, which 65.1 and 64.8 enclose.
  timer->totaltime = 300;
  f->Step();
  RunUntilRemaining(65.1f);
  EXPECT_FALSE(panel->activeSelf());
  RunUntilRemaining(64.8f);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(TimerAdsTest, NothingAdvancesWhileTheGameIsPaused) {
  f->Step();
  RunUntilRemaining(0.5f);
  Time::SetTimeScale(0);
  const float left = timer->timeRemaining;
  f->StepSeconds(20);
  EXPECT_EQ(timer->timeRemaining, left);
  Time::SetTimeScale(1);
  // One second uses up the last 0.5 s and leaves the timer in its pause, which is then frozen in
  // turn.
  f->StepSeconds(1);
  ASSERT_FALSE(timer->timerIsRunning);
  Time::SetTimeScale(0);
  f->StepSeconds(30);
  EXPECT_FALSE(timer->timerIsRunning) << "the 10 s pause waits with the game";
  Time::SetTimeScale(1);
  f->StepSeconds(10.5f);
  EXPECT_TRUE(timer->timerIsRunning);
}

TEST_F(TimerAdsTest, TheCountdownRestartsEvenWhenTheAdLayerFailsOrThePanelWasSwitchedOffMidPause) {
  // The ready test of this fake throws, so the request made at the end of the cycle runs into an
  // exception.
  journal->throwing = {"first.interstitial"};
  AddsCalling::SetFlag("Show_Ads", 1);
  f->Step();
  game::test::Deliver(*journal);
  // Skips nearly the whole cycle, so the request comes within the next half second.
  timer->timeRemaining = 0.1f;
  f->StepSeconds(0.5f);
  EXPECT_TRUE(Log::Contains("add exception"));
  EXPECT_FALSE(timer->timerIsRunning);
  // The HUD switched off during the pause stops the routine; back on, the next cycle runs.
  timer->entity().SetActive(false);
  f->StepSeconds(11);
  timer->entity().SetActive(true);
  // A single frame must be enough: the cycle restarts on reactivation and does not wait out
  // another pause.
  f->Step();
  EXPECT_TRUE(timer->timerIsRunning);
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
