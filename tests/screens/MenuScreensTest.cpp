// The way into the game, pictured: the splash while it waits, the main menu, and the loading
// screen once the play button is pressed.

#include <gtest/gtest.h>

#include "screens/ScreenChecks.h"
#include "screens/ScreenRun.h"

namespace skyreach::screens {
namespace {

TEST(MenuScreens, TheSplashTheMenuAndTheLoadingScreen) {
  ScreenRun run("menu");
  run.SetScenes({{"MainMenu", WithoutAds(RealScene("MainMenu"))}, {"City", WithoutAds(CityScene())}});
  run.SetOptions({"--scene", "Splash", "--network", "online"});
  run.Shot(1.0, "splash");
  run.Shot(2.9, "menu");
  // The menu's play button sits at the screen centre, 10 px up (bottom-left origin).
  run.AddAll({{{"t", 3.0}, {"pointer", "down"}, {"id", 0}, {"x", 480}, {"y", 280}},
           {{"t", 3.1}, {"pointer", "up"}, {"id", 0}, {"x", 480}, {"y", 280}}});
  // The click is at the release (3.1 s); the game manager shows the loading screen 0.3 s later,
  // and the city is in by the next picture's time.
  run.Shot(3.4, "loading");
  ASSERT_TRUE(run.Run(3.5)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  // The splash: the yellow title on the dark blue ground, nothing else yet.
  const ScreenImage splash = run.Image("splash");
  EXPECT_GT(splash.ShareNear(splash.Whole(), {16, 21, 31}, 6), 0.85) << "splash ground " << splash.Mean(splash.Whole());
  EXPECT_GT(splash.ShareNear({260, 200, 700, 260}, kStarYellow, 30), 0.1) << "no title on the splash";
  // The menu: its own ground and the green play button above the centre.
  const ScreenImage menu = run.Image("menu");
  EXPECT_GT(menu.ShareNear(menu.Whole(), {23, 32, 46}, 6), 0.6) << "menu ground " << menu.Mean(menu.Whole());
  EXPECT_GT(menu.ShareNear({330, 240, 440, 290}, Hex(0x3FA34D), 20), 0.8) << "no play button";
  // The loading screen: the caption over the bar's track, the rest dark.
  const ScreenImage loading = run.Image("loading");
  EXPECT_GT(loading.ShareNear({200, 286, 760, 294}, {42, 51, 66}, 10), 0.8) << "no loading bar";
  EXPECT_GT(loading.Share({380, 205, 580, 235}, IsWhite), 0.05) << "no caption";
  EXPECT_GT(loading.ShareNear(loading.Whole(), {11, 15, 22}, 6), 0.8) << "loading ground " << loading.Mean(loading.Whole());
}

}  // namespace
}  // namespace skyreach::screens
