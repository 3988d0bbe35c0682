// The ad moments through the real program, in a small scene with the HUD and the ad layer the
// city includes: the countdown and one interstitial in 260 s of play, an interstitial at a scene
// load, a rewarded video at a mission's end; no key or unit identifier in the dump.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ProjectSettings.h"
#include "game/traffic/CityRun.h"

namespace {

using Json = nlohmann::json;
using game::test::CityRun;

// GameManager, settings store wrapper, camera, the HUD (with the countdown) and the ad layer.
Json AdScene() {
  return Json::parse(R"({
    "include": ["ads/AdLayer.json"],
    "entities": [
      { "id": 1, "name": "GameManager", "components": [ { "type": "PlayerPrefsManager" }, { "type": "GameManager" } ] },
      { "id": 2, "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera" } ] },
      { "id": 3, "template": "HUD", "name": "GameplayUI" } ] })");
}

std::vector<std::string> Lines(const Json& dump, const std::string& needle) {
  std::vector<std::string> out;
  for (const Json& l : dump["log"])
    if (l["text"].get<std::string>().find(needle) != std::string::npos) out.push_back(l["text"]);
  return out;
}

int FrameOf(const Json& dump, const std::string& needle) {
  for (const Json& l : dump["log"])
    if (l["text"].get<std::string>().find(needle) != std::string::npos) return l["frame"];
  return -1;
}

// Every key and unit identifier of the shipped configuration.
std::vector<std::string> Secrets() {
  std::ifstream in(engine::ContentRoot() + "/ads/ads.json");
  const Json cfg = Json::parse(in);
  std::vector<std::string> out;
  for (const auto& [name, net] : cfg["networks"].items()) {
    if (net.contains("appKey")) out.push_back(net["appKey"]);
    for (const auto& [ad, unit] : net["ads"].items())
      if (unit.contains("unit")) out.push_back(unit["unit"]);
  }
  return out;
}

TEST(AdScenario, In260SecondsOfPlayTheCountdownShowsAndExactlyOneInterstitialIsRequested) {
  CityRun run("ads_timer");
  run.SetScene(AdScene());
  ASSERT_TRUE(run.Run(260)) << run.error;
  EXPECT_EQ(Lines(run.dump, "ad request: interstitial").size(), 1u);
  const std::vector<std::string> shown = Lines(run.dump, "ad countdown shown: ");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "ad countdown shown: 00:05");
  const int countdown = FrameOf(run.dump, "ad countdown shown");
  const int out = FrameOf(run.dump, "Time has run out!");
  const int request = FrameOf(run.dump, "ad request: interstitial");
  EXPECT_NEAR(countdown, 235 * 30, 3);
  EXPECT_NEAR(request, 240 * 30, 3);
  EXPECT_LE(out, request);
  // By 240 s the first network has its interstitial: it is the one shown.
  EXPECT_FALSE(Lines(run.dump, "ad network first: showing interstitial").empty());
  // 10 s later the next cycle runs.
  const Json* timer = run.Entity("AdTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(CityRun::Fields(*timer, "TimerAds")["timerIsRunning"], true);
  EXPECT_NEAR(CityRun::Fields(*timer, "TimerAds")["timeRemaining"].get<double>(), 230, 1);

  const std::string dump = run.dump.dump();
  for (const std::string& s : Secrets()) EXPECT_EQ(dump.find(s), std::string::npos) << "a key or unit id is in the dump";
}

TEST(AdScenario, ASceneLoadRequestsAnInterstitialAndAMissionEndARewardedVideo) {
  CityRun run("ads_moments");
  run.SetScene(AdScene());
  run.SetScript(Json::parse(R"({ "events": [
    { "t": 1.0, "call": { "entity": "GameplayUI", "component": "GameplayUIHandler", "method": "TriggerMissionCompleteText", "arg": true } },
    { "t": 1.5, "call": { "entity": "GameplayUI", "component": "GameplayUIHandler", "method": "TriggerMissionCompleteText", "arg": true } },
    { "t": 6.0, "call": { "entity": "GameManager", "component": "GameManager", "method": "LoadScene", "arg": 0 } } ] })"));
  ASSERT_TRUE(run.Run(9, true)) << run.error;
  EXPECT_EQ(Lines(run.dump, "ad request: rewarded video").size(), 1u) << "two mission ends within 1 s ask once";
  EXPECT_EQ(Lines(run.dump, "ad request: interstitial").size(), 1u);
  EXPECT_NEAR(FrameOf(run.dump, "ad request: interstitial"), 6 * 30, 2);
  // The reloaded scene brought its own ad layer: the surviving Adds is the only one.
  int adds = 0;
  for (const Json& e : run.dump["entities"])
    for (const Json& c : e["components"]) adds += c["type"] == "Adds";
  EXPECT_EQ(adds, 1);
  EXPECT_FALSE(Lines(run.dump, "InterstitialAdTest was destroyed!").empty());
}

}  // namespace
