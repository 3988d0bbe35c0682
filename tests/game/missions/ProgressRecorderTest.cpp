// The progress timeline of scripted runs: one entry per change, kept across scene loads, with the
// facts of a reloaded scene recorded afresh and a second recorder removing itself.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/core/PlayerPrefsManager.h"
#include "game/missions/ProgressRecorder.h"
#include "game/npc/WantedLevelManager.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// A scene with the police's wanted level at `level` (a 30 s cool-down running) and, when
// `recorder`, a recorder of its own.
Json SceneDoc(int level, bool recorder) {
  Json entities = Json::array();
  entities.push_back({{"name", "Police"},
                      {"components", {{{"type", "WantedLevelManager"}, {"fields", {{"currentWantedLevel", level}, {"coolDownTimer", 30}}}}}}});
  if (recorder) entities.push_back({{"name", "Progress"}, {"components", {{{"type", "ProgressRecorder"}}}}});
  return {{"entities", entities}};
}

std::vector<std::string> Timeline(const ProgressRecorder& r) {
  std::vector<std::string> out;
  for (const auto& e : r.entries) out.push_back(e.fact + "=" + e.value);
  return out;
}

TEST(ProgressRecorder, KeepsOneTimelineAcrossLoadsAndRecordsAReloadedScenesFactsAgain) {
  RegisterPhysicsTypes();
  RegisterGameTypes();
  auto store = SettingsStore::OpenInMemory();
  SettingsStore::SetCurrent(store.get());
  test::SceneFixture f;
  f.LoadJson(SceneDoc(0, true), "City");
  f.Step();
  WritePref("Coins", 50);
  f.Step(2);
  WritePref("Coins", 50);  // the same value again: no entry
  World::Current().FindObjectOfType<WantedLevelManager>()->currentWantedLevel = 1;
  f.Step();

  // The same scene again (a restart), with its own recorder and the level back at 0.
  f.LoadJson(SceneDoc(0, true), "City");
  f.Step(2);
  const auto recorders = f.world.FindObjectsOfType<ProgressRecorder>(true);
  ASSERT_EQ(recorders.size(), 1u) << "the reloaded scene's recorder removed itself";
  const ProgressRecorder& r = *recorders.front();
  EXPECT_EQ(r.entity().scene(), &f.world.persistentScene());
  const std::vector<std::string> expected = {"scene=City", "CurrentLevel=0", "Coins=0", "wanted=0", "copsOnFoot=0",
                                             "copCars=0", "Coins=50", "wanted=1", "scene=City", "wanted=0",
                                             "copsOnFoot=0", "copCars=0"};
  EXPECT_EQ(Timeline(r), expected);
  EXPECT_EQ(r.highestWantedLevel, 1);
  EXPECT_EQ(r.Last("wanted"), "0");
  SettingsStore::SetCurrent(nullptr);
}

}  // namespace
