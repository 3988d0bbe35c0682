// Trouble with the police, pictured: five kills raise the wanted level to two stars and bring
// cops and cop cars, the hero fires the rifle, and a killing blow ends in "Wasted!".

#include <gtest/gtest.h>

#include <string>

#include "screens/ScreenChecks.h"
#include "screens/ScreenRun.h"

namespace skyreach::screens {
namespace {

TEST(WantedScreens, EightKillsBringTheCopsTheHeroShootsAndIsWasted) {
  Json scene = CityScene();
  // Eight bystanders on the street ahead of the hero's start (52, 0.15, 20), killed by the
  // script: three kills make the first star, five more the second.
  constexpr int kVictims = 8;
  for (int i = 0; i < kVictims; ++i)
    scene["entities"].push_back({{"template", "Pedestrian_A"},
                                 {"name", "Victim " + std::to_string(i + 1)},
                                 {"transform", {{"position", {45 + 2 * i, 0.15, 34}}}}});

  ScreenRun run("wanted");
  run.SetScene(scene);
  for (int i = 0; i < kVictims; ++i)
    run.Add(Call(0.5 + 0.2 * i, "Victim " + std::to_string(i + 1), "NPCHealthManager", "GetDamage", 1000));
  // The cops come from behind the hero: turn the camera round and step towards them.
  run.AddAll({Axis(3.0, "Mouse X", 2), Axis(4.2, "Mouse X", 0), Axis(4.5, "Vertical", 1), Axis(4.8, "Vertical", 0)});
  run.Shot(6.5, "wanted");
  run.Add(Call(6.6, "Hero", "WeaponManager", "GiveWeapon", "Rifle"));
  for (int i = 0; i < 6; ++i) run.AddAll(Press(7.2 + 0.2 * i, "Fire3", 0.05));
  run.Shot(7.75, "shooting");
  run.Add(Call(8.5, "Hero", "PlayerHealthManager", "GetDamage", 1000));
  run.Shot(10.0, "wasted");
  ASSERT_TRUE(run.Run(10.1)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  // Two lit stars, the cops' navy uniforms around the hero, the health bar down from their hits.
  const ScreenImage wanted = run.Image("wanted");
  ExpectTopBar(wanted, "wanted", 2, false);
  ExpectWorld(wanted, "wanted");
  EXPECT_GT(wanted.Share(kWorld, IsCopBlue), 0.01) << "no cops in view";
  const ScreenImage shooting = run.Image("shooting");
  ExpectTopBar(shooting, "shooting", 2, false);
  ExpectWorld(shooting, "shooting");
  ExpectControls(shooting, "shooting", kOnFootControls);
  // Dead: the health bar empty, "Wasted!" over the scene, which goes on behind it.
  const ScreenImage wasted = run.Image("wasted");
  ExpectWorld(wasted, "wasted");
  EXPECT_LT(wasted.ShareNear(kHealthFill, kBarGreen, 60), 0.02) << "the health bar is not empty";
  EXPECT_GT(wasted.ShareNear(kBigText, kMissionYellow, 40), 0.1) << "no \"Wasted!\"";
  EXPECT_LT(shooting.ShareNear(kBigText, kMissionYellow, 40), 0.02) << "big text before the death";
  const Json* hero = run.result.Entity("Hero");
  ASSERT_TRUE(hero);
  for (const Json& c : (*hero)["components"])
    if (c["type"] == "PlayerHealthManager") {
      EXPECT_FALSE(c["fields"]["isAlive"].get<bool>());
    }
}

}  // namespace
}  // namespace skyreach::screens
