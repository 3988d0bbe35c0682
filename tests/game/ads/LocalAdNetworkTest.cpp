// The local stand-in networks: behaviour from the configuration (load outcome and time, show
// result), unconfigured units count as not ready, a broken configuration is one clear error, and
// no key or unit identifier reaches the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AdSlot.h"
#include "game/ads/AddIds.h"
#include "game/ads/LocalAdNetwork.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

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
  void SetUp() override {
    AddIds::LoadJson(nlohmann::json::parse(kConfig), "test");
    Application::SetHeadless(true);
  }
  void TearDown() override {
    AdNetworks::Reset();
    AddIds::Reset();
    Application::Reset();
  }
  engine::test::SceneFixture f;
};

TEST_F(LocalAdNetworkTest, AdsLoadAndShowAsConfiguredAndNothingSecretIsLogged) {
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
  EXPECT_NE(AdNetworks::Get(AdNetworkId::First).Create(AdFormat::Interstitial, {}, {}, {}, {}), nullptr);
}

TEST_F(LocalAdNetworkTest, ABrokenConfigurationIsOneErrorNamingTheFieldAndLeavesEveryNetworkUnconfigured) {
  const std::string path = ::testing::TempDir() + "ads_broken.json";
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(R"({ "networks": { "first": { "appKey": "SECRET-KEY-9", "ads": { "interstitial": { "unit": "x", "load": "sometimes" } } } } })", out);
  std::fclose(out);
  AddIds::LoadFile(path);
  EXPECT_TRUE(Log::Contains("networks.first.ads.interstitial.load"));
  EXPECT_FALSE(Log::Contains("SECRET"));
  EXPECT_TRUE(AddIds::Get().networks.empty());
  EXPECT_EQ(AdNetworks::Get(AdNetworkId::First).Create(AdFormat::Interstitial, {}, {}, {}, {}), nullptr);
}

}  // namespace
