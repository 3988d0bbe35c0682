// The hero's abilities in one city run, pictured as they happen: standing on the pavement, the
// laser from the head, a punch, the grapple swing up a tower face, crawling on it, and gliding
// away over the street.

#include <gtest/gtest.h>

#include "screens/ScreenChecks.h"
#include "screens/ScreenRun.h"

namespace skyreach::screens {
namespace {

TEST(OnFootScreens, TheHeroStandsLasersPunchesGrapplesUpATowerCrawlsAndGlides) {
  Json scene = CityScene();
  // On the south pavement facing the tower across the street (its north face at z = -13.1).
  PlaceHero(scene, {30, 0.2, 9}, 180);
  Json* camera = Find(scene, "Main Camera");
  (*camera)["transform"] = {{"position", {30, 2.4, 12.5}}, {"rotation", {5, 180, 0}}};
  for (Json& c : (*camera)["components"])
    if (c["type"] == "PlayerCamera") c["fields"]["yMinLimit"] = -70;

  // A bystander who steps in front of the hero when the laser is done, to be punched.
  scene["entities"].push_back({{"template", "Pedestrian_B"},
                               {"name", "Bystander"},
                               {"active", false},
                               {"transform", {{"position", {30, 0.2, 7.8}}, {"rotation", {0, 0, 0}}}}});

  ScreenRun run("onfoot");
  run.SetScene(scene);
  run.Shot(1.0, "onfoot");
  run.AddAll(Press(1.2, "Fire2", 1.0));
  run.Shot(1.9, "laser");
  run.Add(Call(2.3, "Bystander", "Entity", "SetActive", true));
  run.AddAll(Press(2.4, "Fire3", 0.8));
  run.Shot(2.8, "punching");
  // Look 40 degrees up: the camera's ray meets the tower face about 20 m up. Once the rope is
  // out, look back down at the hero.
  run.AddAll({Axis(3.4, "Mouse Y", 1), Axis(4.11, "Mouse Y", 0)});
  run.AddAll(Press(4.2, "Fire1"));
  run.Shot(4.35, "grappling");
  run.AddAll({Axis(4.7, "Mouse Y", -1), Axis(5.6, "Mouse Y", 0)});
  run.Shot(6.2, "crawling");
  // Off the wall and away from it, then east along the street with the camera turned after the
  // hero; the held direction keeps the glide going.
  run.AddAll(Press(6.6, "Jump"));
  run.AddAll({Axis(6.7, "Vertical", -1), Axis(7.3, "Vertical", 0), Axis(7.3, "Horizontal", -1), Axis(7.3, "Mouse X", -2),
              Axis(8.05, "Mouse X", 0), Axis(8.05, "Horizontal", 0), Axis(8.05, "Vertical", 1)});
  run.Shot(9.0, "gliding");
  ASSERT_TRUE(run.Run(9.1)) << run.Why();
  for (const std::string& e : run.Errors()) ADD_FAILURE() << e;

  for (const char* name : {"onfoot", "laser", "punching", "grappling", "crawling", "gliding"}) {
    const ScreenImage img = run.Image(name);
    ExpectTopBar(img, name);
    ExpectWorld(img, name);
    ExpectControls(img, name, kOnFootControls);
  }
  // The beam runs from the hero's head (left of the centre: the camera looks over the right
  // shoulder) towards the point at the screen centre: its red glow and white core are there.
  const ScreenImage laser = run.Image("laser");
  const Box beam{400, 240, 500, 300};
  EXPECT_GT(laser.Share(beam, IsRed), 0.02) << "no laser glow beside the head";
  EXPECT_GT(laser.Share(beam, IsWhite), 0.02) << "no laser core beside the head";
  const ScreenImage standing = run.Image("onfoot");
  EXPECT_LT(standing.Share(beam, IsRed), 0.002) << "a red beam before the laser was fired";
  // The rope: a pale line from the hand, up towards the anchor on the tower face.
  EXPECT_GT(run.Image("grappling").ShareNear({160, 0, 480, 300}, {232, 228, 218}, 12), 0.003) << "no rope";
  // On the wall the hero covers part of the view's centre; the rest is the wall.
  const ScreenImage crawling = run.Image("crawling");
  const Box hero{340, 270, 500, 490};
  EXPECT_LT(crawling.DominantShare(hero), 0.85) << "no hero on the wall";
  // Gliding above the street: the pale pavement below, the hero with arms spread in the middle.
  const ScreenImage gliding = run.Image("gliding");
  EXPECT_GT(gliding.ShareNear({0, 330, 960, 540}, {208, 209, 214}, 20), 0.1) << "no street below";
}

}  // namespace
}  // namespace skyreach::screens
