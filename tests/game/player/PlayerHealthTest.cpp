// The player's health and energy: bars on the HUD, one death with its events and the restart of
// the scene through the game manager, scenes without a game manager, and the energy cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "PlayerTestScene.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/core/GameManager.h"

using namespace engine;
using namespace game;
using game::test::PlayerTestScene;
namespace fs = std::filesystem;

TEST(PlayerHealthTest, HitsFillTheBarDownwardsAndTheFourthOfFourKillsOnce) {
  // This scene has no GameManager, which the last check of the test relies on.
  PlayerTestScene s(true);
  int died = 0;
  s.health->OnDie.AddListener([&] { ++died; });
  s.f.Step();
  EXPECT_FLOAT_EQ(s.healthBar->value, 1);
  EXPECT_FLOAT_EQ(s.energyBar->value, 1);
  EXPECT_TRUE(s.health->isAlive);

  // Each hit takes 30 of 100, so the bar drops by 0.3 a time: 70, 40, 10 and then -20 left.
  const float bars[] = {0.7f, 0.4f, 0.1f, -0.2f};
  for (float expected : bars) {
    s.health->GetDamage(30, &s.camera->transform());
    // Read right after the hit without a step in between: the bar is written inside GetDamage, not
    // in a later update.
    EXPECT_NEAR(s.healthBar->value, expected, 1e-5f);
  }
  EXPECT_FALSE(s.health->isAlive);
  EXPECT_EQ(died, 1);
  EXPECT_FLOAT_EQ(s.health->GetCurrentHealth(), -20) << "not clamped";
  // The slider's raw value stays at -0.2; only its normalised value, which is what gets drawn, is
  // limited to 0.
  EXPECT_FLOAT_EQ(s.healthBar->normalizedValue(), 0) << "shown empty";
  EXPECT_EQ(s.healthFill->color, s.ui->colorLow);

  // The null second argument also shows that a hit needs no transform.
  s.health->GetDamage(30, nullptr);
  EXPECT_EQ(died, 1) << "a fifth hit changes nothing";
  EXPECT_FLOAT_EQ(s.health->GetCurrentHealth(), -20);
  EXPECT_TRUE(Log::Contains("no GameManager in the scene")) << "no manager here: logged, OnDie still fired";
}

TEST(PlayerHealthTest, AZeroMaximumShowsEmptyBarsAndAHitOfZeroKills) {
  PlayerTestScene s(true);
  // Both maxima are set before the first step, so the components start with them. The bar's
  // fraction would then be 0 / 0, which is NaN unless it is handled, and a NaN would spread into
  // the fill colour.
  s.health->maxHealth = 0;
  s.health->maxEnergy = 0;
  int died = 0;
  s.health->OnDie.AddListener([&] { ++died; });
  s.f.Step();
  EXPECT_FALSE(std::isnan(s.healthBar->value));
  EXPECT_FLOAT_EQ(s.healthBar->value, 0);
  EXPECT_FLOAT_EQ(s.energyBar->value, 0);
  EXPECT_FALSE(std::isnan(s.healthFill->color.g));
  // Health is already 0 but nobody has died yet: death is decided when a hit arrives, and 0 left
  // counts as dead even if the hit took nothing.
  s.health->GetDamage(0, nullptr);
  EXPECT_EQ(died, 1);
}

TEST(PlayerHealthTest, EnergyComesBackAtTheCallersRateExactlyRegainAfterSecondsAfterTheLastUse) {
  PlayerTestScene s(true);
  // Small round values keep the sums readable: 10 units, used and regained at 2 per second, with a
  // pause of 1 second.
  s.health->maxEnergy = 10;
  s.health->regainAfterSeconds = 1;
  s.f.Step();
  // The laser's cycle: 2 x frame time consumed while firing, regained while not.
  struct Laser : Component {
    PlayerHealthManager* h = nullptr;
    bool firing = true;
    void Update() override {
      const float amount = 2 * Time::deltaTime();
      if (firing) h->ConsumeEnergy(amount);
      else h->RegainEnergy(amount);
    }
  };
  auto* laser = s.hero->AddComponent<Laser>();
  laser->h = s.health;
  // One second of firing uses 2 of the 10 units, so 8 are left and the bar stands at 0.8.
  s.f.StepSeconds(1.0f);
  EXPECT_NEAR(s.health->GetEnergy(), 8, 0.01f);
  EXPECT_NEAR(s.energyBar->value, 0.8f, 0.001f);

  laser->firing = false;
  const int frames = static_cast<int>(std::lround(1.0f / engine::test::SceneFixture::kFrame));  // 30
  // The laser asks for energy in each of these frames, and the manager has to refuse until the
  // pause is over. One frame short of a second must therefore change nothing.
  s.f.Step(frames - 1);
  EXPECT_NEAR(s.health->GetEnergy(), 8, 0.01f) << "nothing before the pause is over";
  // Two frames instead of one allow for rounding in the summed frame times at the edge of the
  // pause.
  s.f.Step(2);
  const float started = s.health->GetEnergy();
  EXPECT_GT(started, 8.0f) << "regaining from one second after the last consumption";
  s.f.StepSeconds(1.0f);
  EXPECT_NEAR(s.health->GetEnergy() - started, 2.0f, 0.07f) << "2 per second";
  s.f.StepSeconds(1.0f);
  // A frame adds 2 / 30, about 0.067, so the value may pass 10 by at most that much. The 0.07
  // tolerance covers it.
  EXPECT_NEAR(s.health->GetEnergy(), 10, 0.07f) << "back to full, at most one step over";
  s.f.Step(2);
  EXPECT_FLOAT_EQ(s.health->GetEnergy(), 10) << "the overshoot is set back to the maximum";
}

TEST(PlayerHealthTest, ConsumingAtZeroKeepsZeroAndRestartsTheDelay) {
  PlayerTestScene s(true);
  s.health->maxEnergy = 1;
  s.health->regainAfterSeconds = 0.5f;
  s.f.Step();
  s.health->ConsumeEnergy(1);
  EXPECT_FLOAT_EQ(s.health->GetEnergy(), 0);
  s.f.StepSeconds(0.4f);
  // Nothing is left to consume, yet the call still counts as a use and starts the 0.5 s pause
  // anew.
  s.health->ConsumeEnergy(1);
  EXPECT_FLOAT_EQ(s.health->GetEnergy(), 0);
  EXPECT_FLOAT_EQ(s.energyBar->value, 0);
  s.f.StepSeconds(0.3f);
  s.health->RegainEnergy(0.25f);
  EXPECT_FLOAT_EQ(s.health->GetEnergy(), 0) << "0.7 s after the first use but 0.3 s after the second";
  // Now 0.6 s have passed since the second use, more than the 0.5 s pause. RegainEnergy adds its
  // argument as given, here 0.25 of a maximum of 1.
  s.f.StepSeconds(0.3f);
  s.health->RegainEnergy(0.25f);
  EXPECT_FLOAT_EQ(s.health->GetEnergy(), 0.25f);
  EXPECT_FLOAT_EQ(s.energyBar->value, 0.25f);
}

// A scene file with the game manager, the HUD and a hero whose death is bound to "Wasted!".
TEST(PlayerHealthTest, DeathShowsWastedAndRestartsTheSceneThroughTheGameManagerAfterFiveSeconds) {
  AudioSystem::SetNullDevice(true);
  // The process id in the name keeps test runs at the same time from sharing the directory.
  const fs::path dir = fs::temp_directory_path() / ("skyreach_health_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  // The stream is a temporary, so the file is closed and complete at the end of this statement,
  // before the scene is loaded. In the JSON the numbers 2 and 3 are entity ids: OnDie calls the
  // HUD (2), whose text field points to the inactive Message (3).
  std::ofstream(dir / "scenes/arena.json") << R"({ "entities": [
    { "id": 1, "name": "GameManager", "components": [ { "type": "PlayerPrefsManager" }, { "type": "GameManager" } ] },
    { "id": 2, "name": "HUD", "components": [ { "type": "RectTransform" }, { "type": "Canvas" },
        { "type": "GameplayUIHandler", "fields": { "missionCompleteText": 3 } } ],
      "children": [ { "id": 3, "name": "Message", "active": false,
        "components": [ { "type": "RectTransform" }, { "type": "Text", "fields": { "color": "#F2C14EFF" } } ] } ] },
    { "id": 4, "name": "Hero", "components": [ { "type": "PlayerHealthManager", "fields": {
        "OnDie": [ { "target": 2, "component": "GameplayUIHandler", "method": "TriggerWastedText", "arg": true } ] } } ] }
  ] })";
  const std::string oldRoot = ContentRoot();
  // "scenes/arena.json" is found relative to the content root, so the root points to the temporary
  // directory until the scene is done with it.
  SetContentRoot(dir.string());
  {
    // The inner block destroys the world before the root is put back and the directory removed. No
    // hero is built here because the scene file brings its own.
    PlayerTestScene s(false);
    s.f.world.scenes().SetBuildList({{"Arena", "scenes/arena.json"}});
    s.f.world.scenes().LoadScene(0);
    s.f.Step();
    Entity* hero = s.f.world.Find("Hero");
    ASSERT_TRUE(hero);
    // The id is kept by value because the restart destroys this entity; comparing ids later tells
    // the old hero from the new one.
    const uint32_t firstHero = hero->instanceId();
    auto* health = hero->GetComponent<PlayerHealthManager>();
    auto* message = s.f.world.Find("HUD")->GetComponent<GameplayUIHandler>()->missionCompleteText.get();
    // 100 goes to 40, then to -20, which kills. The third hit lands on a dead hero and must not
    // ask for a second restart.
    health->GetDamage(60, nullptr);
    health->GetDamage(60, nullptr);
    health->GetDamage(60, nullptr);
    ASSERT_FALSE(health->isAlive);
    EXPECT_TRUE(message->entity().activeSelf());
    EXPECT_EQ(message->text, "Wasted!");
    EXPECT_NEAR(message->color.a, 0.05f, 1e-4f) << "fading in from 0";
    s.f.StepSeconds(2.0f);
    EXPECT_GT(message->color.a, 0.9f);
    EXPECT_EQ(GameManager::Instance()->loadPending(), true) << "one restart under way";

    s.f.StepSeconds(3.2f);  // 5.2 s after the death: the restart's load has started its 0.3 s wait
    Entity* same = s.f.world.Find("Hero");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->instanceId(), firstHero) << "not before 5 s plus the ad wait";
    // 6 s after the death, past the 5 s delay plus the 0.3 s wait. The pointers taken before the
    // restart are not used from here on.
    s.f.StepSeconds(0.8f);
    Entity* fresh = s.f.world.Find("Hero");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->instanceId(), firstHero) << "the scene was loaded again";
    EXPECT_TRUE(fresh->GetComponent<PlayerHealthManager>()->isAlive);
    EXPECT_EQ(s.f.world.activeScene().name(), "Arena");
  }
  SetContentRoot(oldRoot);
  fs::remove_all(dir);
}
