// The local stand-in networks: behaviour from the configuration (load outcome and time, show
// result), unconfigured units count as not ready, a broken configuration is one clear error, and
// no key or unit identifier reaches the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/platform/Application.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AdSlot.h"
#include "game/ads/AddIds.h"
#include "game/ads/LocalAdNetwork.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// Each network here stands for one case: "first" is complete, "second" has a key but an
// interstitial without a unit, "video" has a unit but no key, and the mediation network has no
// section at all. Keys and units all begin with SECRET, so a single search of the log finds any of
// them.
const char* kConfig = R"({
  "appId": "org.skyreach.city",
  "panelCloseSeconds": 2,
  "networks": {
    "first": { "appKey": "SECRET-KEY-1", "ads": {
      "interstitial": { "unit": "SECRET-UNIT-1", "load": "loaded", "loadSeconds": 1, "show": "skipped" },
      "banner": { "unit": "SECRET-UNIT-2", "load": "failed", "loadSeconds": 0.5 } } },
    "second": { "appKey": "SECRET-KEY-2", "ads": { "interstitial": { "load": "loaded" } } },
    "video": { "ads": { "video": { "unit": "SECRET-UNIT-3" } } }
  } })";

class LocalAdNetworkTest : public ::testing::Test {
 protected:
  // Headless mode lets a shown ad end by itself, without a click on a close button. The
  // full-screen test switches it off again.
  void SetUp() override {
    AddIds::LoadJson(nlohmann::json::parse(kConfig), "test");
    Application::SetHeadless(true);
  }
  // Networks, configuration, application state and time scale are global, so whatever one test
  // leaves behind would reach the next.
  void TearDown() override {
    AdNetworks::Reset();
    AddIds::Reset();
    Application::Reset();
    Time::SetTimeScale(1);
  }
  engine::test::SceneFixture f;
};

TEST_F(LocalAdNetworkTest, AdsLoadAndShowAsConfiguredAndNothingSecretIsLogged) {
  // Both slots get the same listener, so this list holds the events of the two ads merged in the
  // order they happen.
  std::vector<std::string> heard;
  AdListener l;
  l.loaded = [&] { heard.push_back("loaded"); };
  l.failed = [&](const std::string& e) { heard.push_back("failed: " + e); };
  l.impression = [&] { heard.push_back("impression"); };
  l.closed = [&](ShowResult r) { heard.push_back(std::string("closed ") + ShowResultName(r)); };
  AdNetworks::Get(AdNetworkId::First).Initialize({AdFormat::Interstitial});
  AdSlot interstitial, banner;
  ASSERT_TRUE(interstitial.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Interstitial, l));
  ASSERT_TRUE(banner.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Banner, l));
  // 0.8 s lies between the banner's 0.5 s and the interstitial's 1 s, so only the failure has been
  // heard. The next 0.4 s brings the total to 1.2 s and the interstitial is loaded.
  f.StepSeconds(0.8f);
  EXPECT_EQ(heard, std::vector<std::string>{"failed: no fill"});
  EXPECT_FALSE(interstitial.IsLoaded());
  f.StepSeconds(0.4f);
  EXPECT_TRUE(interstitial.IsLoaded());
  ASSERT_TRUE(interstitial.Show());
  f.Step(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"failed: no fill", "loaded", "impression", "closed skipped"}));
  EXPECT_TRUE(banner.failed());

  for (const LogLine& line : Log::Lines()) EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
}

TEST_F(LocalAdNetworkTest, AUnitOrKeyMissingFromTheConfigurationMakesThatAdUnavailable) {
  EXPECT_EQ(AdNetworks::Get(AdNetworkId::Second).Create(AdFormat::Interstitial, {}, {}, {}, {}), nullptr)
      << "no unit";
  EXPECT_EQ(AdNetworks::Get(AdNetworkId::Video).Create(AdFormat::Video, "video", {}, {}, {}), nullptr) << "no key";
  EXPECT_EQ(AdNetworks::Get(AdNetworkId::Mediation).Create(AdFormat::Rewarded, {}, {}, {}, {}), nullptr)
      << "no section";
  // The complete entry is the control: it is created without Initialize, just like the ones above,
  // so their null results come from the configuration alone.
  EXPECT_NE(AdNetworks::Get(AdNetworkId::First).Create(AdFormat::Interstitial, {}, {}, {}, {}), nullptr);
}

// SetUp has already loaded a valid configuration, so the empty network list also shows that a
// failed load does not keep the earlier one.
TEST_F(LocalAdNetworkTest, ABrokenConfigurationIsOneErrorNamingTheFieldAndLeavesEveryNetworkUnconfigured) {
  const std::string path = ::testing::TempDir() + "ads_broken.json";
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // Only the load value is wrong. The key beside it lets the test check that the error gives the
  // path of the field without quoting its neighbours.
  std::fputs(R"({ "networks": { "first": { "appKey": "SECRET-KEY-9", "ads": { "interstitial": { "unit": "x", "load": "sometimes" } } } } })", out);
  std::fclose(out);
  AddIds::LoadFile(path);
  EXPECT_TRUE(Log::Contains("networks.first.ads.interstitial.load"));
  EXPECT_FALSE(Log::Contains("SECRET"));
  EXPECT_TRUE(AddIds::Get().networks.empty());
  EXPECT_EQ(AdNetworks::Get(AdNetworkId::First).Create(AdFormat::Interstitial, {}, {}, {}, {}), nullptr);
}

TEST_F(LocalAdNetworkTest, AFullScreenAdHoldsTheGameStillWhileItShowsAndGivesTheTimeScaleBack) {
  Application::SetHeadless(false);  // a window: the ad draws its panel and waits for the close button
  AdNetworks::Get(AdNetworkId::First).Initialize({AdFormat::Interstitial});
  AdSlot ad;
  bool closed = false;
  AdListener l;
  l.closed = [&](ShowResult) { closed = true; };
  ASSERT_TRUE(ad.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Interstitial, l));
  // Gives null when the panel or its button is absent, which the caller turns into a failed
  // assertion before it clicks.
  auto closeButton = [] {
    Entity* e = World::Current().Find("AdPanel/Close");
    return e ? e->GetComponent<Button>() : nullptr;
  };
  // The game runs in slow motion before the first ad; a scene starting under the second sets 1.
  struct Case {
    float before;  // time scale when the ad shows
    float setMeanwhile;  // set by the game while it shows (0: nothing)
    float after;   // expected once it ends
  };
  for (const Case& c : {Case{0.5f, 0, 0.5f}, Case{1, 1, 1}}) {
    Time::SetTimeScale(c.before);
    ad.Load(&AdNetworks::Get(AdNetworkId::First), AdFormat::Interstitial, l);
    // Steps count unscaled time. At scale 0.5 this is 2.4 s, or 1.2 s of game time, enough for the
    // 1 s load on either clock.
    f.StepSeconds(1.2f / c.before);
    ASSERT_TRUE(ad.IsLoaded());
    closed = false;
    ASSERT_TRUE(ad.Show());
    // One frame passes before the clocks are read, so the comparison starts with the ad already on
    // screen.
    f.Step();
    const double gameTime = Time::time(), unscaled = Time::unscaledTime();
    if (c.setMeanwhile != 0) Time::SetTimeScale(c.setMeanwhile);
    // Three seconds outlast the configured panelCloseSeconds of 2, so the close button must be
    // usable by then although the time scale is 0.
    f.StepSeconds(3);
    // Game time stands while the ad covers the screen (but for the frame the game set its own).
    EXPECT_LE(Time::time() - gameTime, c.setMeanwhile != 0 ? 1.01 * engine::test::SceneFixture::kFrame : 0.0);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_GE(Time::unscaledTime() - unscaled, 2.9);
    Button* close = closeButton();
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->interactable) << "the ad's countdown ran on unscaled time";
    close->Click();
    f.Step(2);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Time::timeScale(), c.after);
    f.StepSeconds(1);
    // One second at scale 0.5 adds 0.5 s of game time. The 0.15 s of slack covers the few frames
    // around the game's own change of scale and the closing of the ad.
    EXPECT_NEAR(Time::time() - gameTime, c.after * 1.0, 0.15) << "and the game runs on";
  }
}

}  // namespace
