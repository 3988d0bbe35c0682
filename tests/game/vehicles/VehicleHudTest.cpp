// The driving HUD (speed, gear label, needle, boost bar) and the big map's open/close, which
// hides the gameplay HUD's control panels and restores exactly those that were visible.
#include <gtest/gtest.h>

#include <string>

#include "VehicleHudScene.h"

using namespace engine;
using namespace game;
using game::test::HudScene;

TEST(VehicleHudTest, SpeedTextIsTheRigidBodySpeedTimesTwoPointSevenTruncated) {
  HudScene h;
  game::test::MakeRoad(h.s.f, {0, 0, 100}, {20, 1, 400});
  game::test::Car car = game::test::SpawnCar("Car_Sedan", {0, 0.6f, 0});
  ASSERT_TRUE(car.root);
  // Following the car with the vehicle camera is what makes the HUD show this car's readings.
  h.vcam->target = &car.root->transform();
  game::test::Throttle(1);
  h.s.f.StepSeconds(3);
  game::test::Throttle(0);
  h.s.f.Step();
  const float shown = car.ai->vehicleSpeed;
  // The tolerance is 3 percent plus 0.5: at 20 m/s the speed is 54 and may differ by about 2.1.
  EXPECT_NEAR(shown, car.body->velocity().magnitude() * 2.7f, 0.03f * shown + 0.5f);
  // Without this, a car that never moved would pass the comparison above with zero on both sides.
  EXPECT_GT(shown, 10);
  EXPECT_EQ(h.speed->text, std::to_string(static_cast<int>(shown)));
  EXPECT_TRUE(h.tacho->activeSelf());

  // Truncated, not rounded to nearest.
  car.ai->vehicleSpeed = 37.9f;
  // Called directly rather than through a step, so no frame runs between setting 37.9 and reading
  // the label.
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
  // Gear 0 reads R in both modes. An automatic at 0.5 reads N although gear 4 is engaged, while a
  // manual at speed 0 keeps showing its gear 2; a manual reads N when its neutral flag is set,
  // even at speed 30.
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
    // Red and green are enough to tell the three expected colours apart: green is (0, 1), red (1,
    // 0) and white (1, 1).
    EXPECT_EQ(h.gear->color.r, c.colour.r);
    EXPECT_EQ(h.gear->color.g, c.colour.g);
  }
  struct Rpm {
    float rpm, angle;
  };
  // The angles lie on a line of 0.05 degrees per rpm starting at -175: 500 gives 25 - 175 = -150
  // and 5300 gives 265 - 175 = 90. At 9000 the line would reach 275, so that row checks the stop
  // at 90.
  for (Rpm r : {Rpm{500, -150}, Rpm{5300, 90}, Rpm{9000, 90}, Rpm{0, -175}}) {
    ai->motorRPM = r.rpm;
    h.gameUI->ShowVehicleUI();
    EXPECT_FLOAT_EQ(h.gameUI->needleAngle(), r.angle) << r.rpm;
  }
  // The bar's horizontal scale is the power shift as a fraction of 100, so 40 gives 0.4.
  ai->powerShift = 40;
  h.gameUI->ShowVehicleUI();
  EXPECT_NEAR(h.boost->transform().localScale().x, 0.4f, 1e-5f);
}

TEST(VehicleHudTest, FollowedVehicleWithoutGearboxDataLeavesTheTachometerHiddenButShowsTheVehiclePanel) {
  HudScene h;
  // A bare entity with no AIVehicle, so the HUD has a target to follow but no speed, gear or rpm
  // to read.
  Entity* heli = h.s.f.Create("Helicopter");
  h.vcam->target = &heli->transform();
  // Hiding the tachometer and presetting the text gives both a known state, so the checks after
  // the steps can tell whether the HUD touched them.
  h.tacho->SetActive(false);
  h.speed->text = "0";
  h.s.f.Step(3);
  EXPECT_FALSE(h.tacho->activeSelf());
  EXPECT_EQ(h.speed->text, "0") << "nothing updated";
  EXPECT_TRUE(h.vehiclePanel->activeSelf());
  EXPECT_FALSE(h.footPanel->activeSelf());

  // On foot again (the chase camera off): tachometer and vehicle panel off, foot panel on.
  h.vcam->SetEnabled(false);
  h.s.f.Step();
  EXPECT_FALSE(h.vehiclePanel->activeSelf());
  EXPECT_TRUE(h.footPanel->activeSelf());
}

TEST(VehicleHudTest, BigMapRestoresTheCarPanelOnlyEvenWhenOpenedTwice) {
  HudScene h;
  // Two panels are hidden beforehand and the car panel left visible, so a close that simply showed
  // every panel would fail.
  h.playerPanel->SetActive(false);
  h.heliPanel->SetActive(false);
  h.s.f.Step();
  // The second round opens the map twice before closing. By the second call the car panel is
  // already hidden, so recording visibility again at that point would lose the fact that it has to
  // come back. Both rounds share one scene, so the second also starts from whatever the first
  // close restored.
  for (int opens : {1, 2}) {
    for (int i = 0; i < opens; ++i) h.gameUI->ShowBigMap(true);  // a double tap
    EXPECT_TRUE(h.bigMap->activeSelf());
    EXPECT_FALSE(h.miniMap->activeSelf());
    EXPECT_FALSE(h.carPanel->activeSelf());
    EXPECT_FALSE(h.hudRoot->activeSelf());
    h.s.f.Step();  // the layer's own panels stay hidden while the map is open
    EXPECT_FALSE(h.vehiclePanel->activeSelf());
    EXPECT_FALSE(h.footPanel->activeSelf());
    h.gameUI->ShowBigMap(false);
    h.gameUI->ShowBigMap(false);  // closing while closed changes nothing
    EXPECT_TRUE(h.carPanel->activeSelf()) << opens << " open(s)";
    EXPECT_FALSE(h.playerPanel->activeSelf());
    EXPECT_FALSE(h.heliPanel->activeSelf());
    EXPECT_TRUE(h.hudRoot->activeSelf());
    EXPECT_FALSE(h.bigMap->activeSelf());
    EXPECT_TRUE(h.miniMap->activeSelf());
    h.s.f.Step();  // still driving (the chase camera is on)
    EXPECT_TRUE(h.vehiclePanel->activeSelf());
    EXPECT_FALSE(h.footPanel->activeSelf());
  }
}

TEST(VehicleHudTest, BigMapZoomIsClampedWhileOpenAndDragMovesTheCameraFromItsHome) {
  HudScene h;
  h.gameUI->ShowBigMap(true);
  // Requests far beyond either end must settle on the limits. The size is read after a step, once
  // the HUD has had a frame to apply it.
  h.gameUI->MapSize(-2000);
  h.s.f.Step();
  EXPECT_FLOAT_EQ(h.bigMapCamera->orthographicSize, GameUI::kMinMapSize);
  h.gameUI->MapSize(5000);
  h.s.f.Step();
  EXPECT_FLOAT_EQ(h.bigMapCamera->orthographicSize, GameUI::kMaxMapSize);

  // The press comes before the drag, as it would with a real pointer, and the start position is
  // read between the two so that only the drag is measured.
  h.moveMap->OnPointerDown(PointerEventData{});
  const Vector3 start = h.bigMapCamera->transform().position();
  h.moveMap->DragBy(2, 1);
  const Vector3 moved = h.bigMapCamera->transform().position();
  // The camera moves against the drag, 25 m per unit here: 2 gives -50 in x and 1 gives -25 in z.
  EXPECT_NEAR(moved.x, start.x - 50, 1e-3f);
  EXPECT_NEAR(moved.z, start.z - 25, 1e-3f);
  h.gameUI->ShowBigMap(false);
  EXPECT_NEAR(h.bigMapCamera->transform().position().x, 10, 1e-3f);  // back home
}

TEST(VehicleHudTest, TheMapKeyOpensAndClosesTheBigMapInTheDesktopControlModeOnly) {
  HudScene h;
  h.s.f.Step();
  // Press and release each get their own frame. Without the step after the release, the next tap
  // would set the key down again before any frame had seen it up. It also leaves the key released
  // when the test ends.
  auto tap = [&] {
    Input::SetKey(GameUI::kBigMapKey, true);
    h.s.f.Step();
    Input::SetKey(GameUI::kBigMapKey, false);
    h.s.f.Step();
  };
  h.s.control->controlMode = ControlMode::touch;
  tap();
  EXPECT_FALSE(h.gameUI->bigMapOpen()) << "the touch HUD has its buttons";
  // The same scene and the same tap are used again, so the control mode is the only thing that
  // changed since the ignored key press.
  h.s.control->controlMode = ControlMode::simple;
  tap();
  EXPECT_TRUE(h.gameUI->bigMapOpen());
  EXPECT_TRUE(h.bigMap->activeSelf());
  tap();  // heard while the map is open, too
  EXPECT_FALSE(h.gameUI->bigMapOpen());
  EXPECT_TRUE(h.miniMap->activeSelf());
}
