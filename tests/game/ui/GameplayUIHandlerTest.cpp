// The gameplay HUD: bar colours, wanted stars, the coin text, and the centre message with the
// mission-end rewarded ad.
#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/SettingsStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "game/ads/AddsCalling.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// GoogleTest builds a fresh fixture per test, so each starts with its own world, settings store
// and HUD. The tests call the handler directly, advance `f` frame by frame, and read the results
// off the widgets wired up in SetUp.
class GameplayUIHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUITypes();
    RegisterGameTypes();
    store_ = SettingsStore::OpenInMemory();
    // The in-memory store becomes current before the managers and the HUD exist, so their
    // components start against this test's settings.
    SettingsStore::SetCurrent(store_.get());
    Entity* managers = f.Create("GameManager");
    managers->AddComponent<PlayerPrefsManager>();
    gm = managers->AddComponent<GameManager>();
    Entity* hud = f.Create("HUD");
    hud->AddComponent<RectTransform>();
    hud->AddComponent<Canvas>();
    ui = hud->AddComponent<GameplayUIHandler>();
    bar = Child(hud, "HealthBar")->AddComponent<Slider>();
    fill = Child(hud, "Fill")->AddComponent<Image>();
    ui->playerHealthBar = bar;
    ui->playerHealthBarImg = fill;
    ui->colorLow = Color{1, 0, 0, 1};
    // The three channels run over different ranges (1 to 0, 0 to 1, 0 to 0.5), so a swapped
    // channel shows up in the colour checks.
    ui->colorHigh = Color{0, 1, 0.5f, 1};
    for (int i = 0; i < 3; ++i) ui->wantedLevelStars.push_back(Child(hud, "Star" + std::to_string(i)));
    message = Child(hud, "Message")->AddComponent<Text>();
    message->color = Color{1, 0.8f, 0.2f, 1};
    message->entity().SetActive(false);
    ui->missionCompleteText = message;
    coins = Child(hud, "Coins")->AddComponent<Text>();
    ui->coinsText = coins;
  }
  // The fixture's members are destroyed after TearDown, `store_` before the world `f`. Clearing
  // the current pointer first keeps it from dangling while the scene goes down.
  void TearDown() override { SettingsStore::SetCurrent(nullptr); }

  Entity* Child(Entity* parent, const std::string& name) {
    Entity* e = f.Create(name);
    e->transform().SetParent(&parent->transform(), false);
    e->AddComponent<RectTransform>();
    return e;
  }

  // Records the message's alpha after every frame's updates and routines.
  struct AlphaProbe : Component {
    Ref<Text> label;
    std::vector<float> alphas;
    std::vector<bool> shown;
    void LateUpdate() override {
      alphas.push_back(label->color.a);
      shown.push_back(label->entity().activeSelf());
    }
  };

  test::SceneFixture f;
  std::unique_ptr<SettingsStore> store_;
  GameManager* gm = nullptr;
  GameplayUIHandler* ui = nullptr;
  Slider* bar = nullptr;
  Image* fill = nullptr;
  Text* message = nullptr;
  Text* coins = nullptr;
};

}  // namespace

TEST_F(GameplayUIHandlerTest, BarColourRunsFromLowToHighAndANegativeFractionIsAnEmptyLowBar) {
  struct Case {
    float value;
    Color color;
    float shown;
  };
  // Halfway between the two colours is (0.5, 0.5, 0.25). Values outside 0 to 1 stay as given in
  // `value`, while the shown fraction and the colour are clamped: -0.2 draws as 0 in the low
  // colour, 1.5 as 1 in the high one.
  const Case cases[] = {{0.5f, Color{0.5f, 0.5f, 0.25f, 1}, 0.5f},
                        {1, Color{0, 1, 0.5f, 1}, 1},
                        {-0.2f, Color{1, 0, 0, 1}, 0},
                        {1.5f, Color{0, 1, 0.5f, 1}, 1}};
  for (const Case& c : cases) {
    ui->UpdateHealthBar(c.value);
    EXPECT_FLOAT_EQ(bar->value, c.value);
    EXPECT_FLOAT_EQ(bar->normalizedValue(), c.shown) << c.value;
    EXPECT_NEAR(fill->color.r, c.color.r, 1e-6f) << c.value;
    EXPECT_NEAR(fill->color.g, c.color.g, 1e-6f) << c.value;
    EXPECT_NEAR(fill->color.b, c.color.b, 1e-6f) << c.value;
  }
}

TEST_F(GameplayUIHandlerTest, StarsShowOnePerWantedLevelAndAllStartHidden) {
  // The stars are switched on before the first frame, so finding them hidden afterwards proves
  // that the handler's start did it.
  for (auto& s : ui->wantedLevelStars) s->SetActive(true);
  f.Step();
  for (auto& s : ui->wantedLevelStars) EXPECT_FALSE(s->activeSelf()) << "start shows level 0";
  ui->UpdateWantedLevelStars(2);
  EXPECT_TRUE(ui->wantedLevelStars[0]->activeSelf());
  EXPECT_TRUE(ui->wantedLevelStars[1]->activeSelf());
  EXPECT_FALSE(ui->wantedLevelStars[2]->activeSelf());
  ui->UpdateWantedLevelStars(9);
  for (auto& s : ui->wantedLevelStars) EXPECT_TRUE(s->activeSelf()) << "more levels than stars: all";
  ui->UpdateWantedLevelStars(0);
  for (auto& s : ui->wantedLevelStars) EXPECT_FALSE(s->activeSelf());
}

TEST_F(GameplayUIHandlerTest, CoinTextFollowsTheStoreInTheNextFrame) {
  // The handler is never called here: a changed preference alone has to reach the label within one
  // step.
  WritePref("Coins", 130);
  f.Step();
  EXPECT_EQ(coins->text, "130");
  WritePref("Coins", 147);  // a cash pickup
  f.Step();
  EXPECT_EQ(coins->text, "147");
}

TEST_F(GameplayUIHandlerTest, MissionEndFadesInAsksOnceForAnAdThenHoldsFiveSecondsAndFadesOut) {
  f.Step();
  auto* probe = f.Create("Probe")->AddComponent<AlphaProbe>();
  probe->label = message;
  // The request counter is static and may already be above zero, so the checks compare against
  // this starting count.
  const int ads = AddsCalling::rewardedRequests();
  ui->TriggerMissionCompleteText(true);
  EXPECT_TRUE(ui->oneTimeadd);
  EXPECT_EQ(AddsCalling::rewardedRequests(), ads + 1);
  EXPECT_TRUE(message->entity().activeSelf());
  EXPECT_EQ(message->text, "Mission Passed!");
  EXPECT_NEAR(message->color.a, 0.05f, 1e-6f) << "the first fade step runs at once";

  // Alpha after n fade steps is 1 - 0.95^n. The trigger ran step 1 and these frames bring it to
  // 30, about 0.785, inside the bounds below.
  f.Step(29);  // 1 s: fading in by 0.05 of the rest per frame
  EXPECT_GT(message->color.a, 0.75f);
  EXPECT_LT(message->color.a, 0.9f);
  f.Step(1);  // OnTimeAdReward: the pending flag clears and the hold starts
  EXPECT_FALSE(ui->oneTimeadd);

  f.StepSeconds(5.0f);
  EXPECT_EQ(AddsCalling::rewardedRequests(), ads + 1);
  EXPECT_TRUE(message->entity().activeSelf()) << "visible about 6 s";
  f.StepSeconds(2.0f);
  EXPECT_FALSE(message->entity().activeSelf()) << "faded out and hidden";
  EXPECT_LT(message->color.a, 0.1f) << "hidden at the first value below 0.1";

  // The alpha rose, was set to 1 at the end of the hold, then fell: about 45 frames per fade.
  int rising = 0, falling = 0;
  // The fade-in passes 0.9 at step 45. The probe first samples step 2, giving 43 rises, and the
  // jump to 0.95 when the hold ends makes 44. Falling from 0.95 to below 0.1 (0.95^45 is about
  // 0.099) takes 44 more frames.
  for (size_t i = 1; i < probe->alphas.size(); ++i) {
    if (probe->alphas[i] > probe->alphas[i - 1]) ++rising;
    if (probe->alphas[i] < probe->alphas[i - 1]) ++falling;
  }
  EXPECT_NEAR(rising, 44, 3);
  EXPECT_NEAR(falling, 44, 3);
}

TEST_F(GameplayUIHandlerTest, TwoMissionEndsWithinASecondFadeInTwiceButAskForOneAd) {
  f.Step();
  const int ads = AddsCalling::rewardedRequests();
  ui->TriggerMissionCompleteText(true);
  f.StepSeconds(0.5f);
  // The first request is still pending, as `oneTimeadd` clears a second after the trigger. The
  // label restarts its fade from about 0.56, but no second ad is requested.
  ui->TriggerMissionCompleteText(true);
  EXPECT_NEAR(message->color.a, 0.05f, 1e-6f) << "the second fade-in restarts from 0";
  EXPECT_EQ(AddsCalling::rewardedRequests(), ads + 1);
  f.StepSeconds(1.0f);
  EXPECT_FALSE(ui->oneTimeadd);
  ui->TriggerMissionCompleteText(true);
  EXPECT_EQ(AddsCalling::rewardedRequests(), ads + 2) << "after OnTimeAdReward the next mission asks again";
}

TEST_F(GameplayUIHandlerTest, WastedWithoutFadeInShowsTheLabelsOwnAlphaForFiveSeconds) {
  f.Step();
  // An alpha of 0.8 differs from both 0 and 1, so a fade-in or an early reset to opaque would be
  // noticed.
  message->color.a = 0.8f;
  ui->TriggerWastedText(false);
  EXPECT_EQ(message->text, "Wasted!");
  EXPECT_TRUE(message->entity().activeSelf());
  f.StepSeconds(4.9f);
  EXPECT_FLOAT_EQ(message->color.a, 0.8f);
  int frames = 0;
  // The hold ends about three frames after the 4.9 s, and the loop finds the exact frame whatever
  // the timer's rounding. The limit of 10 keeps a label that never changes from hanging the test.
  // Exact float comparison works because the alpha is untouched until then.
  while (message->color.a == 0.8f && frames < 10) {
    f.Step();
    ++frames;
  }
  EXPECT_FLOAT_EQ(message->color.a, 0.95f) << "set opaque, then the first fade step";
  f.StepSeconds(2.0f);
  EXPECT_FALSE(message->entity().activeSelf());
}

TEST_F(GameplayUIHandlerTest, WithoutAGameManagerTheMissionMessageStillRunsAndThePendingAdClears) {
  // PlayerPrefsManager sits on the same entity and goes with it. `gm` must not be used after this.
  f.world.Destroy(&gm->entity());
  f.Step();
  const int ads = AddsCalling::rewardedRequests();
  ui->TriggerMissionCompleteText(true);
  ui->TriggerMissionCompleteText(true);
  EXPECT_EQ(AddsCalling::rewardedRequests(), ads);
  EXPECT_TRUE(Log::Contains("no GameManager in the scene; the rewarded video is skipped"));
  f.StepSeconds(1.1f);
  EXPECT_FALSE(ui->oneTimeadd);
  // With the 1.1 s above this makes 8.1 s, enough for the one-second wait, the five-second hold
  // and a fade-out of about 1.5 s.
  f.StepSeconds(7.0f);
  EXPECT_FALSE(message->entity().activeSelf()) << "held and faded out as with a manager";
}
