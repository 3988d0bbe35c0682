// The driving HUD (speed, gear label, needle, boost bar) and the big map's open/close, which
// hides the gameplay HUD's control panels and restores exactly those that were visible.
#include <gtest/gtest.h>

#include <string>

#include "../player/PlayerTestScene.h"
#include "CarFixture.h"
#include "engine/ui/Text.h"
#include "game/traffic/AIContoller.h"
#include "game/vehicles/GameUI.h"
#include "game/vehicles/MoveMap.h"
#include "game/vehicles/VehicleCamera.h"

using namespace engine;
using namespace game;
using game::test::PlayerTestScene;

namespace {

struct HudScene {
  HudScene() {
    game::test::RegisterEverything();
    Entity* mgr = s.f.Create("AIController");
    manager = mgr->AddComponent<AIContoller>();
    vcam = s.camera->AddComponent<VehicleCamera>();
    manager->vehicleCamera = vcam;

    for (Entity** p : {&playerPanel, &carPanel, &heliPanel, &hudRoot}) *p = s.Add("Panel", {0, 0}, {0, 0}, {10, 10}, s.hud);
    s.ui->playerControls = playerPanel;
    s.ui->carControls = carPanel;
    s.ui->heliControls = heliPanel;
    s.ui->HudObject = hudRoot;

    Entity* layer = s.Add("VehicleHud", {0, 0}, {0, 0}, {960, 540}, s.hud);
    gameUI = layer->AddComponent<GameUI>();
    tacho = s.Add("Tachometer", {1, 0}, {-120, 120}, {200, 200}, layer);
    bigMap = s.Add("BigMap", {0, 0}, {0, 0}, {960, 540}, layer);
    bigMap->SetActive(false);
    miniMap = s.Add("MiniMap", {0, 1}, {100, -100}, {180, 180}, layer);
    gameUI->panels.tachometer = tacho;
    gameUI->panels.bigMap = bigMap;
    gameUI->panels.miniMap = miniMap;
    speed = s.Add("Speed", {0.5f, 0.5f}, {0, 0}, {80, 30}, tacho)->AddComponent<Text>();
    gear = s.Add("Gear", {0.5f, 0.5f}, {0, -30}, {40, 30}, tacho)->AddComponent<Text>();
    needle = s.Add("Needle", {0.5f, 0.5f}, {0, 0}, {4, 80}, tacho)->AddComponent<Image>();
    boost = s.Add("Boost", {0.5f, 0}, {0, 10}, {150, 10}, tacho)->AddComponent<Image>();
    gameUI->vehicleUI = {needle, boost, speed, gear};

    Entity* bigCam = s.f.Create("BigMapCamera");
    bigCam->transform().SetPosition({10, 300, 20});
    bigMapCamera = bigCam->AddComponent<Camera>();
    bigMapCamera->orthographic = true;
    bigMapCamera->orthographicSize = -600;
    bigMapCamera->SetEnabled(false);  // drawn only when wired to a texture in the scene
    gameUI->mapUI.bigMapView = bigMapCamera;
    Entity* plane = s.Add("MapPlane", {0, 0}, {0, 0}, {960, 540}, bigMap);
    moveMap = plane->AddComponent<MoveMap>();
    moveMap->bigMapView = bigMapCamera;
    gameUI->mapUI.mapPlane = &plane->transform();
  }

  PlayerTestScene s{false};
  AIContoller* manager = nullptr;
  VehicleCamera* vcam = nullptr;
  GameUI* gameUI = nullptr;
  Entity *playerPanel = nullptr, *carPanel = nullptr, *heliPanel = nullptr, *hudRoot = nullptr;
  Entity *tacho = nullptr, *bigMap = nullptr, *miniMap = nullptr;
  Text *speed = nullptr, *gear = nullptr;
  Image *needle = nullptr, *boost = nullptr;
  Camera* bigMapCamera = nullptr;
  MoveMap* moveMap = nullptr;
};

}  // namespace

TEST(VehicleHudTest, SpeedTextIsTheRigidBodySpeedTimesTwoPointSevenTruncated) {
  HudScene h;
  game::test::MakeRoad(h.s.f, {0, 0, 100}, {20, 1, 400});
  game::test::Car car = game::test::SpawnCar("Car_Sedan", {0, 0.6f, 0});
  ASSERT_TRUE(car.root);
  h.vcam->target = &car.root->transform();
  game::test::Throttle(1);
  h.s.f.StepSeconds(3);
  game::test::Throttle(0);
  h.s.f.Step();
  const float shown = car.ai->vehicleSpeed;
  EXPECT_NEAR(shown, car.body->velocity().magnitude() * 2.7f, 0.03f * shown + 0.5f);
  EXPECT_GT(shown, 10);
  EXPECT_EQ(h.speed->text, std::to_string(static_cast<int>(shown)));
  EXPECT_TRUE(h.tacho->activeSelf());

  // Truncated, not rounded to nearest.
  car.ai->vehicleSpeed = 37.9f;
  h.gameUI->ShowVehicleUI();
  EXPECT_EQ(h.speed->text, "37");
}

TEST(VehicleHudTest, GearLabelNeedleAndBoostBarFollowTheGearbox) {
  HudScene h;
  Entity* v = h.s.f.Create("Car");
  AIVehicle* ai = v->AddComponent<AIVehicle>();
  h.vcam->target = &v->transform();
  struct Case {
    bool automatic, neutral;
    int gear;
    float speed;
    const char* label;
    Color colour;
  };
  const Case cases[] = {
      {true, false, 3, 40, "3", Color::green},  {true, false, 0, 12, "R", Color::red},
      {true, false, 4, 0.5f, "N", Color::white}, {false, true, 2, 30, "N", Color::white},
      {false, false, 0, 8, "R", Color::red},    {false, false, 2, 0, "2", Color::green},
  };
  for (const Case& c : cases) {
    ai->automaticGear = c.automatic;
    ai->neutralGear = c.neutral;
    ai->currentGear = c.gear;
    ai->vehicleSpeed = c.speed;
    h.gameUI->ShowVehicleUI();
    EXPECT_EQ(h.gear->text, c.label) << c.gear << " at " << c.speed;
    EXPECT_EQ(h.gear->color.r, c.colour.r);
    EXPECT_EQ(h.gear->color.g, c.colour.g);
  }
  struct Rpm {
    float rpm, angle;
  };
  for (Rpm r : {Rpm{500, -150}, Rpm{5300, 90}, Rpm{9000, 90}, Rpm{0, -175}}) {
    ai->motorRPM = r.rpm;
    h.gameUI->ShowVehicleUI();
    EXPECT_FLOAT_EQ(h.gameUI->needleAngle(), r.angle) << r.rpm;
  }
  ai->powerShift = 40;
  h.gameUI->ShowVehicleUI();
  EXPECT_NEAR(h.boost->transform().localScale().x, 0.4f, 1e-5f);
}

TEST(VehicleHudTest, FollowedVehicleWithoutGearboxDataLeavesTheTachometerHidden) {
  HudScene h;
  Entity* heli = h.s.f.Create("Helicopter");
  h.vcam->target = &heli->transform();
  h.tacho->SetActive(false);
  h.s.f.Step();
  EXPECT_FALSE(h.tacho->activeSelf());
}

TEST(VehicleHudTest, BigMapRestoresTheCarPanelOnlyEvenWhenOpenedTwice) {
  HudScene h;
  h.playerPanel->SetActive(false);
  h.heliPanel->SetActive(false);
  h.s.f.Step();
  for (int opens : {1, 2}) {
    for (int i = 0; i < opens; ++i) h.gameUI->ShowBigMap(true);  // a double tap
    EXPECT_TRUE(h.bigMap->activeSelf());
    EXPECT_FALSE(h.miniMap->activeSelf());
    EXPECT_FALSE(h.carPanel->activeSelf());
    EXPECT_FALSE(h.hudRoot->activeSelf());
    h.gameUI->ShowBigMap(false);
    h.gameUI->ShowBigMap(false);  // closing while closed changes nothing
    EXPECT_TRUE(h.carPanel->activeSelf()) << opens << " open(s)";
    EXPECT_FALSE(h.playerPanel->activeSelf());
    EXPECT_FALSE(h.heliPanel->activeSelf());
    EXPECT_TRUE(h.hudRoot->activeSelf());
    EXPECT_FALSE(h.bigMap->activeSelf());
    EXPECT_TRUE(h.miniMap->activeSelf());
  }
}

TEST(VehicleHudTest, BigMapZoomIsClampedWhileOpenAndDragMovesTheCameraFromItsHome) {
  HudScene h;
  h.gameUI->ShowBigMap(true);
  h.gameUI->MapSize(-2000);
  h.s.f.Step();
  EXPECT_FLOAT_EQ(h.bigMapCamera->orthographicSize, GameUI::kMinMapSize);
  h.gameUI->MapSize(5000);
  h.s.f.Step();
  EXPECT_FLOAT_EQ(h.bigMapCamera->orthographicSize, GameUI::kMaxMapSize);

  h.moveMap->OnPointerDown(PointerEventData{});
  const Vector3 start = h.bigMapCamera->transform().position();
  h.moveMap->DragBy(2, 1);
  const Vector3 moved = h.bigMapCamera->transform().position();
  EXPECT_NEAR(moved.x, start.x - 50, 1e-3f);
  EXPECT_NEAR(moved.z, start.z - 25, 1e-3f);
  h.gameUI->ShowBigMap(false);
  EXPECT_NEAR(h.bigMapCamera->transform().position().x, 10, 1e-3f);  // back home
}
