// The wanted level: kills raise it exactly at the row's quota and show the stars, a quiet period
// lowers it (and a kill restarts the quiet period), the top level ignores kills, the generation
// routines keep the cop counts within the row's numbers and the caps, cops appear behind the
// player, and short tables or empty template lists are survived.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../vehicles/CarFixture.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/npc/WantedLevelManager.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/DriveVehicle.h"

using namespace engine;
using namespace game;

namespace {

// The arguments go in the order kills, cop cars, cops on foot, cool-down seconds, so Row(1, 2, 4,
// 120) asks for one kill, two cars, four cops and 120 s.
WantedLevelData Row(int kills, int copCars, int cops, int coolDown) {
  WantedLevelData r;
  r.killsRequiredToGainThisLevel = kills;
  r.numberOfCopVehicles = copCars;
  r.numberOfCopNpcs = cops;
  r.coolDownTime = coolDown;
  return r;
}

// SetUp builds the HUD, hero and camera first, and each test then calls Make, so the manager takes
// its first frame in a complete scene. Tests report kills through UpdateWantedLevel and move time
// with the fixture's steps.
class WantedLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::test::RegisterEverything();
    Entity* hud = f.Create("HUD");
    ui = hud->AddComponent<GameplayUIHandler>();
    // Five stars are enough for the longest table used here, which has four rows.
    for (int i = 0; i < 5; ++i) {
      Entity* star = f.Create("Star" + std::to_string(i));
      ui->wantedLevelStars.push_back(star);
    }
    player = f.Create("Hero");
    player->tag = "Player";
    Entity* cam = f.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 3, -5});
    TemplateLibrary::Get().Add("WantedTest_Cop", Json{{"name", "Cop"}, {"components", Json::array({Json{{"type", "DriveVehicle"}}})}});
    TemplateLibrary::Get().Add("WantedTest_CopCar", Json{{"name", "CopCar"}});
  }

  // Template lists stay empty unless a test fills them after this call, and both caps default to
  // 0. The table must be set before the step below: the short-table test looks for its warning
  // right after Make, without stepping again.
  WantedLevelManager* Make(std::vector<WantedLevelData> rows, int maxLevel, int maxCopCars = 0, int maxCops = 0) {
    manager = f.Create("Police")->AddComponent<WantedLevelManager>();
    manager->wantedLevelData = std::move(rows);
    manager->maxWantedLevel = maxLevel;
    manager->maxCopVehiclesInScene = maxCopCars;
    manager->maxCopNpcsInScene = maxCops;
    manager->copGenerationWaitTime = 0.5f;
    f.Step();
    return manager;
  }
  int StarsShown() const {
    int n = 0;
    for (auto& s : ui->wantedLevelStars) n += s->activeSelf();
    return n;
  }

  engine::test::SceneFixture f;
  GameplayUIHandler* ui = nullptr;
  Entity* player = nullptr;
  WantedLevelManager* manager = nullptr;
};

TEST_F(WantedLevelTest, KillsRaiseTheLevelExactlyAtTheRowsQuotaAndTheHudShowsTheStars) {
  Make({Row(3, 0, 0, 60), Row(2, 0, 0, 60)}, 2);
  int reached = 0;
  // Level n is described by row n - 1, so row 0 carries the events of level 1.
  manager->wantedLevelData[0].OnLevelReached.AddListener([&] { ++reached; });
  manager->UpdateWantedLevel();
  manager->UpdateWantedLevel();
  EXPECT_EQ(manager->currentWantedLevel, 0);
  EXPECT_EQ(StarsShown(), 0);
  manager->UpdateWantedLevel();
  EXPECT_EQ(manager->currentWantedLevel, 1) << "the third kill raises in the same call";
  // The count starts again at each raise: level 2 needs two further kills, five in all.
  EXPECT_EQ(manager->killCount(), 0);
  EXPECT_EQ(StarsShown(), 1);
  EXPECT_TRUE(ui->wantedLevelStars[0]->activeSelf());
  EXPECT_EQ(reached, 1);
  manager->UpdateWantedLevel();
  EXPECT_EQ(manager->currentWantedLevel, 1);
  manager->UpdateWantedLevel();
  EXPECT_EQ(manager->currentWantedLevel, 2);
  EXPECT_EQ(StarsShown(), 2);
  EXPECT_TRUE(WantedLevelManager::IsWanted());
}

TEST_F(WantedLevelTest, AQuietPeriodLowersTheLevelAndAKillRestartsIt) {
  // The fourth row's quota of 10 lets a kill at level 3 be counted without raising the level,
  // which separates restarting the quiet period from gaining a level.
  Make({Row(1, 0, 0, 2), Row(1, 0, 0, 4), Row(1, 0, 0, 6), Row(10, 0, 0, 8)}, 4);
  int dropped = 0;
  manager->wantedLevelData[2].OnLevelDropped.AddListener([&] { ++dropped; });
  for (int i = 0; i < 3; ++i) manager->UpdateWantedLevel();
  ASSERT_EQ(manager->currentWantedLevel, 3);
  // 5 of level 3's 6 s pass before the kill. Had the kill not restarted them, the level would fall
  // 1 s into the next 5.8 s wait; instead it holds there and falls within the following 0.3 s, at
  // 6.1 s.
  f.StepSeconds(5);
  manager->UpdateWantedLevel();  // counted towards level 4, does not raise: the 6 s start again
  EXPECT_EQ(manager->killCount(), 1);
  f.StepSeconds(5.8f);
  EXPECT_EQ(manager->currentWantedLevel, 3);
  f.StepSeconds(0.3f);
  EXPECT_EQ(manager->currentWantedLevel, 2);
  EXPECT_EQ(StarsShown(), 2);
  EXPECT_EQ(dropped, 1);
  // The next drop waits the cool-down of the level just left (6 s), not level 2's 4 s.
  f.StepSeconds(5.8f);
  EXPECT_EQ(manager->currentWantedLevel, 2);
  f.StepSeconds(0.3f);
  EXPECT_EQ(manager->currentWantedLevel, 1);
  EXPECT_EQ(manager->killCount(), 1) << "kills before a drop still count";
}

TEST_F(WantedLevelTest, AtTheTopLevelKillsAreNotCountedAndTheLevelStillDrops) {
  Make({Row(1, 0, 0, 3)}, 1);
  manager->UpdateWantedLevel();
  ASSERT_EQ(manager->currentWantedLevel, 1);
  // Five rounds of 0.5 s plus the final 0.6 s make 3.1 s, just past the 3 s cool-down. If ignored
  // kills restarted the quiet period, the level would hold until 5.5 s.
  for (int i = 0; i < 5; ++i) {
    f.StepSeconds(0.5f);
    manager->UpdateWantedLevel();
    EXPECT_EQ(manager->killCount(), 0);
  }
  f.StepSeconds(0.6f);
  EXPECT_EQ(manager->currentWantedLevel, 0);
  EXPECT_EQ(StarsShown(), 0);
}

TEST_F(WantedLevelTest, CopsSpawnBehindThePlayerAndNeverPassTheRowsNumbersOrAFullCap) {
  // The 120 s cool-downs outlast the whole test, so the level stays at 3 once raised. The cap of 3
  // cops is deliberately below the last row's 4, to tell the two limits apart.
  Make({Row(1, 1, 2, 120), Row(1, 1, 3, 120), Row(1, 2, 4, 120)}, 3, 2, 3);
  manager->copNpc = {TemplateRef{"WantedTest_Cop"}};
  manager->copVehicles = {TemplateRef{"WantedTest_CopCar"}};
  manager->UpdateWantedLevel();
  Entity* first = World::Current().Find("Cop");
  ASSERT_TRUE(first) << "the raise spawns the first cop at once";
  // The hero stands at the origin and the unturned camera looks along +Z, so behind is -Z. Counted
  // from the camera at z = -5 the cop would be at -25, so -20 shows the distance is taken from the
  // hero.
  const Vector3 p = first->transform().position();
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_NEAR(p.y, 5, 1e-3f);
  EXPECT_NEAR(p.z, -20, 1e-3f) << "20 m behind the player as the camera looks";
  EXPECT_FALSE(first->GetComponent<DriveVehicle>()->enabled());
  manager->UpdateWantedLevel();
  manager->UpdateWantedLevel();
  EXPECT_EQ(manager->activeRoutines(), 3) << "one generation routine per raise";
  int most = 0;
  // At 30 frames a second this is 25 s, checked on each frame so that a brief overshoot is caught
  // too.
  for (int i = 0; i < 30 * 25; ++i) {
    f.Step();
    // Needs a level of at least 1, since level 0 has no row and the index would wrap round.
    const WantedLevelData& row = manager->wantedLevelData[static_cast<size_t>(manager->currentWantedLevel - 1)];
    ASSERT_LE(manager->currentNumberOfCopNpcsInScene, row.numberOfCopNpcs);
    ASSERT_LE(manager->currentNumberOfCopVehiclesInScene, row.numberOfCopVehicles);
    most = std::max(most, manager->currentNumberOfCopNpcsInScene);
  }
  // Four cops with a cap of 3: the cap decides whether a pass may start, not when it stops.
  EXPECT_EQ(most, 4) << "inside a pass only the row's number bounds the spawning";
  EXPECT_EQ(manager->currentNumberOfCopVehiclesInScene, 2);

  // With the cap already full, a pass spawns nobody even though the row asks for more.
  manager->currentNumberOfCopNpcsInScene = 1;
  // The counter is set by hand, so the scene may hold more cops than it says; only the counter
  // matters to the check. The row still asks for 4, so any growth would mean the cap was passed
  // over.
  manager->maxCopNpcsInScene = 1;
  f.StepSeconds(25);
  EXPECT_EQ(manager->currentNumberOfCopNpcsInScene, 1);
}

TEST_F(WantedLevelTest, ATableShorterThanTheTopLevelAndEmptyTemplateListsAreSurvived) {
  Make({Row(1, 2, 2, 30)}, 3, 4, 4);  // copNpc and copVehicles left empty, wait 0
  manager->copGenerationWaitTime = 0;
  int warnings = 0;
  // Each match adds 1, so the check below demands exactly one warning, not one per frame.
  for (const LogLine& l : Log::Lines()) warnings += l.text.find("only 1 rows") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(manager->topLevel(), 1);
  for (int i = 0; i < 4; ++i) manager->UpdateWantedLevel();  // beyond the table: ignored
  EXPECT_EQ(manager->currentWantedLevel, 1);
  f.StepSeconds(1);
  EXPECT_EQ(manager->currentNumberOfCopNpcsInScene, 0);
  EXPECT_EQ(manager->currentNumberOfCopVehiclesInScene, 0);
  // With nothing to spawn, the counts can never reach the row's 2, and with a wait of 0 a loop
  // that watched only the counts would not end.
  EXPECT_EQ(manager->activeRoutines(), 1) << "the pass left its loops and waits for the next one";
}

}  // namespace
