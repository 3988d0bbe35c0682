// The kept hero lookup of the agents: it answers as the world's own tag search does through a
// late hero, a respawn, a hidden or retagged hero and a new world, and an agent that started
// before the hero finds him in the first frame he is there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NpcTestScene.h"
#include "game/npc/TaggedPlayer.h"

namespace game::test {
namespace {

using namespace engine;

TEST(TaggedPlayer, AnswersAsTheWorldsTagSearchThroughEveryChangeOfTheHero) {
  NpcTestScene s;
  World& w = s.f.world;
  Entity* hero = nullptr;
  Entity* second = nullptr;
  struct Step {
    std::string what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"no hero yet", [] {}},
      {"the hero comes late", [&] { hero = s.Hero({0, 0, 0}); }},
      {"the hero is hidden", [&] { hero->SetActive(false); }},
      {"the hero is shown again", [&] { hero->SetActive(true); }},
      {"the hero loses the tag", [&] { hero->tag = "Untagged"; }},
      {"the hero gets it back", [&] { hero->tag = "Player"; }},
      {"the hero is being destroyed", [&] { w.Destroy(hero); }},
      {"the hero is gone", [&] { s.f.Step(); }},
      {"a new hero (respawn)", [&] { second = s.Hero({5, 0, 0}); }},
      {"the new hero's parent is hidden", [&] {
         Entity* seat = s.f.Create("Seat");
         second->transform().SetParent(&seat->transform());
         seat->SetActive(false);
       }},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(TaggedPlayer::Find(), w.FindWithTag("Player")) << step.what;
    EXPECT_EQ(TaggedPlayer::Find(), w.FindWithTag("Player")) << step.what << " (asked twice)";
  }
  EXPECT_EQ(TaggedPlayer::FindTransform(), nullptr);
}

TEST(TaggedPlayer, TheHeroOfAFinishedWorldIsNotReturnedInTheNextOne) {
  {
    NpcTestScene s;
    Entity* hero = s.Hero();
    ASSERT_EQ(TaggedPlayer::Find(), hero);
  }
  NpcTestScene s;
  EXPECT_EQ(TaggedPlayer::Find(), nullptr);
  Entity* hero = s.Hero();
  EXPECT_EQ(TaggedPlayer::Find(), hero);
}

TEST(TaggedPlayer, APedestrianStartedBeforeTheHeroTargetsHimInTheFirstFrameHeIsThere) {
  NpcTestScene s;
  auto* early = s.Pedestrian({10, 0, 0}, 30, false)->AddComponent<AIBehaviour>();
  s.f.Step(3);
  ASSERT_FALSE(early->target);
  Entity* hero = s.Hero();
  s.f.Step();
  EXPECT_EQ(early->target.get(), &hero->transform());
  // One spawned in the same frame as the hero's respawn gets the new hero at its start.
  s.f.world.Destroy(hero);
  s.f.Step();
  Entity* again = s.Hero({2, 0, 0});
  auto* late = s.Pedestrian({12, 0, 0}, 30, false)->AddComponent<AIAgent>();
  s.f.Step();
  EXPECT_EQ(late->player.get(), &again->transform());
}

}  // namespace
}  // namespace game::test
