// Wall crawling in the city, through the real program: the hero stands on a podium roof, runs
// into the set-back tower (an "Impact" box of the generated city), crawls up its wall, climbs
// over the roof edge and stands on the tower's roof.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/ProjectSettings.h"
#include "support/CityScene.h"

namespace game::test {
namespace {

using Json = nlohmann::json;

struct Box {
  float x, y, z, sx, sy, sz;
  float top() const { return y + sy / 2; }
  float south() const { return z - sz / 2; }
  float north() const { return z + sz / 2; }
  bool Covers(float px, float pz) const { return px > x - sx / 2 && px < x + sx / 2 && pz > south() && pz < north(); }
};

std::optional<Box> FindBox(const Json& entities, const std::string& name) {
  for (const Json& e : entities) {
    if (e.value("name", "") == name) {
      const Json& p = e.at("transform").at("position");
      const Json& s = e.at("transform").at("scale");
      return Box{p[0], p[1], p[2], s[0], s[1], s[2]};
    }
    if (e.contains("children"))
      if (auto b = FindBox(e.at("children"), name)) return b;
  }
  return std::nullopt;
}

class CrawlCity : public ::testing::Test {
 protected:
  static constexpr float kCrawlSpeed = 5;  // the hero template's crawlSpeed, m/s
  static constexpr float kRunUp = 5;       // m from the tower's north face to the start

  void SetUp() override {
    const Json city = CityRun::ReadJson(std::filesystem::path(engine::ContentRoot()) / "generated" / "scenes" / "City.json");
    // A tower on a podium near the hero's start; the podium's roof reaches past the tower's
    // north face, so the hero can start on it.
    auto t = FindBox(city.at("entities"), "Building.4_3.4.Tower");
    auto p = FindBox(city.at("entities"), "Building.4_3.4");
    ASSERT_TRUE(t && p) << "the generated city no longer has Building.4_3.4 with a tower";
    tower = *t;
    podium = *p;
    ASSERT_GT(podium.north() - tower.north(), kRunUp + 1);
    ASSERT_GE(tower.top() - podium.top(), 30) << "the climb should be at least 30 m";
  }

  // The generated city, the hero on the podium roof facing the tower (south, yaw 180), its
  // follow camera and the HUD in keyboard mode.
  Json Scene() const {
    const Json hero = HeroAt({tower.x, podium.top(), tower.north() + kRunUp}, 180);
    const Json camera = FollowCamera({tower.x, podium.top() + 3, tower.north() + kRunUp + 4}, {15, 180, 0});
    return OnGeneratedCity({hero, camera, KeyboardHud()});
  }
  // Forward held from 1 s until `release`.
  static Json Script(double release) {
    return {{"events", {{{"t", 1.0}, {"axis", "Vertical"}, {"value", 1}}, {{"t", release}, {"axis", "Vertical"}, {"value", 0}}}}};
  }
  // The component's record in the dump; an empty object when it is missing (then `at` throws and
  // the test fails naming the missing key).
  static const Json& Component(const Json& entity, const std::string& type) {
    for (const Json& c : entity.at("components"))
      if (c.at("type") == type) return c;
    static const Json none = Json::object();
    return none;
  }

  Box tower{}, podium{};
};

TEST_F(CrawlCity, TheHeroRunsIntoATowerCrawlsUpItsWallAndStandsOnItsRoof) {
  const float climb = tower.top() - podium.top();
  // Run-up and attach (about 2 s), the climb, one second to spare; then a few steps onto the
  // roof before the input is released.
  const double release = 1.0 + 2.0 + climb / kCrawlSpeed + 1.0;

  {  // Half-way up: on the wall, the motor switched off.
    CityRun run("crawl_mid");
    run.SetScene(Scene());
    run.SetScript(Script(release));
    ASSERT_TRUE(run.Run(3.0 + climb / kCrawlSpeed / 2, true)) << run.error;
    const Json* hero = run.Entity("Hero");
    ASSERT_NE(hero, nullptr);
    const Json& pos = hero->at("position");
    EXPECT_TRUE(Component(*hero, "WallCrawlingSystem").at("fields").at("isCrawling").get<bool>());
    EXPECT_FALSE(Component(*hero, "ThirdPersonCharacter").at("enabled").get<bool>());
    EXPECT_TRUE(hero->at("animator").at("parameters").at("isCrawling").get<bool>());
    EXPECT_EQ(hero->at("animator").at("layers").at(0).at("state"), "Crawl");
    EXPECT_NEAR(pos[2].get<float>(), tower.north() + 0.3f, 0.1f);
    EXPECT_GT(pos[1].get<float>(), podium.top() + climb / 4);
    EXPECT_LT(pos[1].get<float>(), tower.top() - climb / 4);
  }

  CityRun run("crawl_roof");
  run.SetScene(Scene());
  run.SetScript(Script(release));
  ASSERT_TRUE(run.Run(release + 2.0, true)) << run.error;
  const Json* hero = run.Entity("Hero");
  ASSERT_NE(hero, nullptr);
  const Json& pos = hero->at("position");
  EXPECT_NEAR(pos[1].get<float>(), tower.top(), 0.2f) << pos;
  EXPECT_TRUE(tower.Covers(pos[0], pos[2])) << pos;
  const Json& crawl = Component(*hero, "WallCrawlingSystem").at("fields");
  EXPECT_FALSE(crawl.at("isCrawling").get<bool>());
  EXPECT_FALSE(crawl.at("wasCrawling").get<bool>());
  EXPECT_FALSE(hero->at("animator").at("parameters").at("isCrawling").get<bool>());
  EXPECT_TRUE(hero->at("animator").at("parameters").at("OnGround").get<bool>());
  EXPECT_EQ(hero->at("animator").at("layers").at(0).at("state"), "Grounded");
  EXPECT_TRUE(Component(*hero, "ThirdPersonCharacter").at("enabled").get<bool>());
  EXPECT_TRUE(Component(*hero, "ThirdPersonUserControl").at("enabled").get<bool>());
}

}  // namespace
}  // namespace game::test
