// Levels and objectives: sequencing, rewards in the store, tag-filtered trigger rules, delays.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/missions/Level.h"
#include "game/missions/LevelManager.h"
#include "game/missions/ObjectiveManager.h"
#include "game/missions/WantedLevelWatch.h"
#include "game/npc/WantedLevelManager.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// Build makes two levels of objectives under a level manager, and the tests push them on by hand
// through UpdateObjective and UpdateLevel, or by physics and time. What happened is read from the
// store, from which entities are active and from the listeners, which record into the fixture.
// Build must be followed by a step before a test relies on the starting state, since the first
// frame picks the current level. The store is separate from the scene, so progress in it survives
// a scene change.
class MissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPhysicsTypes();
    RegisterGameTypes();
    store = SettingsStore::OpenInMemory();
    SettingsStore::SetCurrent(store.get());
    f.Create("Prefs")->AddComponent<PlayerPrefsManager>();
  }
  // Members are destroyed in reverse order, the store before the world, so the current pointer is
  // cleared first and does not dangle while the entities go.
  void TearDown() override { SettingsStore::SetCurrent(nullptr); }

  // Two levels with two and one objectives, rewards 100 and 500.
  LevelManager* Build() {
    manager = f.Create("Levels")->AddComponent<LevelManager>();
    for (int l = 0; l < 2; ++l) {
      Entity* le = f.Create("Level" + std::to_string(l));
      auto* level = le->AddComponent<Level>();
      level->completionReward = l == 0 ? 100 : 500;
      // 2 - l gives two objectives for level 0 and one for level 1, named L0O0, L0O1 and L1O0.
      for (int o = 0; o < 2 - l; ++o) {
        std::string name = "L";  // built in steps: GCC 12 warns (-Wrestrict) on the chained +
        name += std::to_string(l);
        name += 'O';
        name += std::to_string(o);
        Entity* oe = f.Create(name);
        auto* om = oe->AddComponent<ObjectiveManager>();
        // The name is captured by copy, so the record does not depend on the objective entity
        // still existing.
        om->OnObjectiveComplete.AddListener([this, name = oe->name] { completions.push_back(name); });
        level->objectives.emplace_back(oe);
      }
      level->OnLevelComplete.AddListener([this] { ++levelCompletions; });
      levels.push_back(level);
      // The order of adding is the order of play: the index here is the number stored in
      // "CurrentLevel".
      manager->levels.emplace_back(le);
    }
    return manager;
  }
  // Returns false for a missing entity as well as for an inactive one. It goes through all
  // entities, because those asked about are often inactive.
  bool Active(const std::string& name) {
    for (Entity* e : f.world.AllEntities())
      if (e->name == name) return e->activeSelf();
    return false;
  }

  test::SceneFixture f;
  std::unique_ptr<SettingsStore> store;
  LevelManager* manager = nullptr;
  std::vector<Level*> levels;
  std::vector<std::string> completions;
  int levelCompletions = 0;
};

}  // namespace

TEST_F(MissionTest, AFreshStoreStartsLevelZeroWithOnlyItsFirstObjectiveActive) {
  Build();
  f.Step();
  EXPECT_EQ(manager->currentLevelIndex, 0);
  EXPECT_TRUE(Active("L0O0"));
  EXPECT_FALSE(Active("L0O1"));
  EXPECT_FALSE(Active("L1O0"));
}

TEST_F(MissionTest, CompletingTheLastObjectivePaysTheRewardOnceAndFiresOnlyTheLastCompletion) {
  store->SetInt("Coins", 30);
  Build();
  f.Step();
  // The first call only moves on from L0O0 to L0O1 and pays nothing. The second ends the level,
  // pays 100 and fires the completion of L0O1 alone.
  levels[0]->UpdateObjective();
  EXPECT_TRUE(Active("L0O1"));
  EXPECT_EQ(store->GetInt("Coins"), 30);
  levels[0]->UpdateObjective();
  EXPECT_EQ(store->GetInt("Coins"), 130) << "30 coins + reward 100";
  EXPECT_EQ(completions, (std::vector<std::string>{"L0O1"}));
  EXPECT_EQ(levelCompletions, 1);
  EXPECT_FALSE(Active("L0O1"));
  levels[0]->UpdateObjective();  // a late second call (another collider, a delayed event)
  EXPECT_EQ(store->GetInt("Coins"), 130) << "a completed level never pays again";
  EXPECT_EQ(levelCompletions, 1);
}

TEST_F(MissionTest, TheStoredLevelIndexStopsAtTheNumberOfLevels) {
  Build();
  f.Step();
  manager->UpdateLevel(true);
  EXPECT_EQ(store->GetInt("CurrentLevel"), 1);
  EXPECT_TRUE(Active("L1O0"));
  EXPECT_FALSE(Active("L0O0"));
  // The first of these two calls takes the index from 1 to 2, the number of levels, and the second
  // leaves it there.
  manager->UpdateLevel(true);
  manager->UpdateLevel(true);
  EXPECT_EQ(store->GetInt("CurrentLevel"), 2);
  EXPECT_FALSE(Active("L1O0")) << "after the last level every level is disabled";
  // A restart with the index at the end leaves everything disabled.
  f.LoadJson(Json::parse(R"({"entities": [{"name": "Prefs", "components": [{"type": "PlayerPrefsManager"}]}]})"), "Again");
  // These pointers led to levels of the replaced scene, and Build appends, so without clearing,
  // levels[0] would still be a destroyed one.
  levels.clear();
  Build();
  f.Step();
  EXPECT_EQ(manager->currentLevelIndex, 2);
  EXPECT_FALSE(Active("L0O0"));
  EXPECT_FALSE(Active("L1O0"));
}

TEST_F(MissionTest, ADestroyedObjectiveIsSkippedAndTheMissionGoesOn) {
  Build();
  f.Step();
  Entity* first = nullptr;
  for (Entity* e : f.world.AllEntities())
    if (e->name == "L0O0") first = e;
  // Destroyed after the loop has ended, so the list of entities does not change while it is being
  // walked.
  f.world.Destroy(first);
  f.Step();
  // With L0O0 gone, the call must still make L0O1 the active objective, neither stopping at the
  // gap nor ending the level early.
  levels[0]->UpdateObjective();
  EXPECT_TRUE(Active("L0O1"));
  levels[0]->UpdateObjective();
  EXPECT_EQ(levelCompletions, 1);
}

TEST_F(MissionTest, DelayedCompletionFiresAfterItsDelayUnlessTheObjectiveMovesOn) {
  Build();
  f.Step();
  auto* om = levels[0]->objectives[0]->GetComponent<ObjectiveManager>();
  int delayed = 0;
  om->OnObjectiveCompleteWithDelay.AddListener([&] { ++delayed; });
  om->InvokeWithDelay(3);
  // 2.9 s is just before the delay of 3 s, and 0.2 s more is just past it.
  f.StepSeconds(2.9f);
  EXPECT_EQ(delayed, 0);
  f.StepSeconds(0.2f);
  EXPECT_EQ(delayed, 1);

  om->InvokeWithDelay(3);
  f.StepSeconds(1);
  levels[0]->UpdateObjective();  // the next objective becomes active: this one is deactivated
  // One second has passed already, so this reaches 4 s, beyond the delay of 3 s. The count staying
  // at 1 shows that deactivation dropped the pending event.
  f.StepSeconds(3);
  EXPECT_EQ(delayed, 1);
}

TEST_F(MissionTest, TriggerRulesFilterByTheOtherCollidersTag) {
  Build();
  Entity* zone = levels[0]->objectives[0].get();
  zone->transform().SetPosition({0, 0, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->size = {4, 4, 4};
  box->isTrigger = true;
  auto* om = zone->GetComponent<ObjectiveManager>();
  // Sized before listeners are added, since a later resize could move the rules to other memory.
  om->objectiveTriggerEvents.resize(3);
  om->objectiveTriggerEvents[0].checkTags = true;
  om->objectiveTriggerEvents[0].tagsInvolved = {"Player"};
  om->objectiveTriggerEvents[1].checkTags = true;  // empty list: never fires
  // rule 2: no filter, fires for anything
  std::vector<int> enters(3, 0), exits(3, 0);
  for (int i = 0; i < 3; ++i) {
    om->objectiveTriggerEvents[static_cast<size_t>(i)].OnTriggerEnter.AddListener([&enters, i] { ++enters[static_cast<size_t>(i)]; });
    om->objectiveTriggerEvents[static_cast<size_t>(i)].OnTriggerExit.AddListener([&exits, i] { ++exits[static_cast<size_t>(i)]; });
  }
  f.Step();
  auto passThrough = [&](const std::string& tag) {
    Entity* body = f.Create(tag);
    body->tag = tag;
    // The zone reaches from -2 to 2 on x, so a sphere of radius 0.3 at -6 starts well outside. At
    // 10 m/s it touches the zone at about -2.3, leaves it at about 2.3 and ends near 9 after 1.5
    // s. Gravity is off to keep it on that line.
    body->transform().SetPosition({-6, 0, 0});
    auto* rb = body->AddComponent<Rigidbody>();
    rb->useGravity = false;
    body->AddComponent<SphereCollider>()->radius = 0.3f;
    f.Step();
    rb->SetVelocity({10, 0, 0});
    f.StepSeconds(1.5f);
    // Removed only after it has left the zone, so the exit counted comes from the movement and not
    // from the destruction.
    f.world.Destroy(body);
    f.Step();
  };
  passThrough("Human");
  EXPECT_EQ(enters, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(exits, (std::vector<int>{0, 0, 1}));
  passThrough("Player");
  // The counts add up over both passes: rule 0 hears only the player, rule 1 neither, and rule 2
  // both.
  EXPECT_EQ(enters, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(exits, (std::vector<int>{1, 0, 2}));
}

TEST_F(MissionTest, TheWantedWatchHearsTheThresholdOnceAndEachDropToZeroWhileActive) {
  auto* wanted = f.Create("Police")->AddComponent<WantedLevelManager>();
  wanted->SetEnabled(false);  // no cool-down: the test sets the level by hand
  Entity* objective = f.Create("Lose them");
  objective->SetActive(false);
  auto* watch = objective->AddComponent<WantedLevelWatch>();
  int reached = 0, cleared = 0;
  watch->OnLevelReached.AddListener([&] { ++reached; });
  watch->OnLevelCleared.AddListener([&] { ++cleared; });
  // Writes the level straight into the disabled manager and gives the watch some frames to notice
  // it.
  auto levelFor = [&](int level, int frames) {
    wanted->currentWantedLevel = level;
    f.Step(frames);
  };
  levelFor(2, 3);  // inactive: nothing heard
  levelFor(0, 2);
  EXPECT_EQ(reached + cleared, 0);
  objective->SetActive(true);
  levelFor(0, 2);
  EXPECT_EQ(cleared, 0) << "not wanted since the watch began: nothing was lost";
  levelFor(1, 2);
  EXPECT_EQ(reached, 0) << "below the threshold";
  // Levels 2 and 3 are both at or above the threshold, but only the first crossing is reported.
  levelFor(2, 2);
  levelFor(3, 2);
  EXPECT_EQ(reached, 1);
  levelFor(0, 2);
  EXPECT_EQ(cleared, 1);
  // Level 1 is below the threshold, yet falling from it to 0 counts as cleared; reaching the
  // threshold first is not required.
  levelFor(1, 2);
  levelFor(0, 2);
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(reached, 1);
  // A new activation while the level stands at the threshold hears it again.
  objective->SetActive(false);
  levelFor(2, 1);
  objective->SetActive(true);
  f.Step();
  EXPECT_EQ(reached, 2);
}
