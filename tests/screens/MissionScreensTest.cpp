// The first mission from a fresh settings store, pictured: the hero runs to the marker ahead,
// "Mission Passed!" shows with the reward in the coins, then the big map opens over the screen.

#include <gtest/gtest.h>

#include "screens/ScreenChecks.h"
#include "screens/ScreenRun.h"

namespace skyreach::screens {
namespace {

TEST(MissionScreens, TheFirstMissionIsPassedThenTheBigMapOpens) {
  ScreenRun run("mission");
  run.SetScene(WithoutAds(CityScene()));
  run.AddAll({Axis(0.5, "Vertical", 1), Axis(4.5, "Vertical", 0)});
  run.Shot(5.5, "mission_passed");
  run.Add(Call(5.8, "VehicleHud", "GameUI", "ShowBigMap", true));
  run.Shot(6.3, "bigmap");
  ASSERT_TRUE(run.Run(6.4)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(run.result.dump["settings"].value("Coins", 0), 50);

  // "Mission Passed!" over the street, the reward in the coins.
  const ScreenImage passed = run.Image("mission_passed");
  ExpectTopBar(passed, "mission_passed");
  ExpectWorld(passed, "mission_passed");
  EXPECT_GT(passed.ShareNear(kBigText, kMissionYellow, 40), 0.1) << "no \"Mission Passed!\"";

  // The big map covers the screen: the left and right edges and the bottom corners show the map
  // panel alone (no sky, no street, no HUD), and the on-foot buttons right of the map are gone.
  const ScreenImage map = run.Image("bigmap");
  const Rgb panel = map.At(4, 4);
  for (const Box& edge : {Box{0, 0, 12, 540}, Box{948, 170, 960, 540}, Box{0, 528, 120, 540}, Box{840, 528, 960, 540}}) {
    EXPECT_GT(map.ShareNear(edge, panel, 8), 0.95) << "an edge of the screen is not the map panel " << panel;
  }
  EXPECT_LT(map.ShareNear(kHealthFill, kBarGreen, 40), 0.05) << "the HUD shows through the map";
  for (const Spot& s : kOnFootControls) {
    if (s.x > 720) {
      EXPECT_FALSE(Shows(map.At(s.x, s.y), s)) << s.what << " shows through the map";
    }
  }
  EXPECT_GT(map.Colours({240, 20, 720, 520}), 100u) << "the map shows nothing";
}

}  // namespace
}  // namespace skyreach::screens
