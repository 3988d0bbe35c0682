// The player's input layer on a small scene: movement relative to the camera in both control
// modes, sprint, the latched jump, the action flags, the control hub's lock-out and slots, the
// touch-look field and the one-shot button.
#include <gtest/gtest.h>

#include "PlayerTestScene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "game/player/ButtonEventsAssign.h"

using namespace engine;
using namespace game;
using game::test::PlayerTestScene;

namespace {

// Frames of 8 ms: after a frame with a physics step the next one has none (the step is 20 ms).
constexpr float kShortFrame = 0.008f;

// Returns just after a physics step, so less than one 8 ms frame of time is left over. Adding the
// next frame gives less than 16 ms, under the 20 ms step, so that frame is sure to have none. For
// example 8, 16, 24: a step, 4 ms left, then 12.
void StepUntilAFrameWithAPhysicsStep(PlayerTestScene& s) {
  for (int i = 0; i < 10; ++i) {
    const uint64_t before = Time::fixedStepCount();
    s.f.Step(1, kShortFrame);
    if (Time::fixedStepCount() != before) return;
  }
  FAIL() << "no physics step in 10 short frames";
}

}  // namespace

TEST(PlayerInputTest, SprintWithAWeaponInHandIsANormalStepAndWithoutOneRunsAlongTheFlattenedCameraForward) {
  PlayerTestScene s(true, ControlMode::simple);
  // Pitched down as well as turned, so the test can tell the flattened forward from the raw one,
  // which would point into the ground.
  s.camera->transform().SetRotation(Quaternion::Euler(30, 90, 0));  // looking down, towards +X
  s.f.StepSeconds(0.3f);
  // Stick left, crouch and sprint are all held for the whole test. Only the weapon flag changes,
  // so it alone decides between a normal step and a sprint.
  Input::SetDeviceAxis("Horizontal", -1);
  Input::SetKey(KeyCode::C, true);
  VirtualInput::SetButtonDown("Sprint");

  s.animator->SetBool("isHoldingWeapon", true);
  s.f.StepSeconds(0.3f);
  EXPECT_FALSE(s.input->isSprinting) << "no sprint with a gun in hand";
  EXPECT_FLOAT_EQ(s.input->h, -1);
  EXPECT_FALSE(s.animator->GetBool("isSprinting"));
  EXPECT_TRUE(s.motor->m_Crouching) << "a normal step reads the crouch key";
  const Vector3 normal = s.input->moveRequest();
  EXPECT_NEAR(normal.z, 1, 1e-4f) << "camera right is world −Z when facing +X; h = −1 moves towards +Z";

  s.animator->SetBool("isHoldingWeapon", false);
  // One frame is enough to switch over, with the sprint button still held from before.
  s.f.Step();
  EXPECT_TRUE(s.input->isSprinting);
  EXPECT_FLOAT_EQ(s.input->h, 0);
  EXPECT_FLOAT_EQ(s.input->v, 1);
  const Vector3 run = s.input->moveRequest();
  EXPECT_NEAR(run.x, 1, 1e-4f) << "the camera's forward with the pitch removed";
  EXPECT_NEAR(run.y, 0, 1e-4f);
  EXPECT_NEAR(run.z, 0, 1e-4f) << "the stick is ignored while sprinting";
  const float x0 = s.hero->transform().position().x;
  s.f.StepSeconds(1.0f);
  EXPECT_GT(s.hero->transform().position().x - x0, 4.0f) << "the hero sprints along +X";
  EXPECT_FALSE(s.motor->m_Crouching) << "sprinting stands up";
}

TEST(PlayerInputTest, TouchModeDoublesTheJoystickSoHalfRightIsFullHorizontal) {
  PlayerTestScene s(true, ControlMode::touch);
  s.f.Step();
  Input::TouchDown(0, PlayerTestScene::kStickCentre);
  s.f.Step();
  // Half the radius is 37.5 pixels, which the joystick reports as 0.5; doubled, that is the full
  // 1.
  Input::TouchMove(0, PlayerTestScene::kStickCentre + Vector2{PlayerTestScene::kStickRadius * 0.5f, 0});
  s.f.StepSeconds(0.1f);
  EXPECT_NEAR(s.stick->Horizontal(), 0.5f, 1e-4f);
  EXPECT_NEAR(s.input->h, 1.0f, 1e-4f) << "h = 2 x the joystick before the motor normalises";
  EXPECT_NEAR(s.input->v, 0.0f, 1e-4f);

  // The keyboard axes are not read for movement in touch mode.
  Input::TouchUp(0, PlayerTestScene::kStickCentre);
  // The finger has been lifted, so a value in `v` could only come from the keyboard axis.
  Input::SetDeviceAxis("Vertical", 1);
  s.f.StepSeconds(0.1f);
  EXPECT_FLOAT_EQ(s.input->v, 0);
  s.control->SetControlMode(1);
  s.f.StepSeconds(0.1f);
  EXPECT_FLOAT_EQ(s.input->v, 1) << "switched to simple at run time";
}

TEST(PlayerInputTest, AJumpTappedInAFrameWithoutAPhysicsStepRunsOnceAtTheNextStep) {
  PlayerTestScene s(true, ControlMode::simple);
  s.f.StepSeconds(0.5f);
  ASSERT_TRUE(s.motor->m_IsGrounded);
  // Lines the frames up so that the next short frame is sure to fall between two physics steps.
  StepUntilAFrameWithAPhysicsStep(s);

  Input::SetDeviceButton("Jump", true);
  const uint64_t steps = Time::fixedStepCount();
  s.f.Step(1, kShortFrame);
  ASSERT_EQ(Time::fixedStepCount(), steps) << "this frame had no physics step";
  EXPECT_TRUE(s.input->jumpPending());
  // Released before any physics step has run: from here only the latched press can make the hero
  // jump.
  Input::SetDeviceButton("Jump", false);
  auto* body = s.hero->GetComponent<Rigidbody>();
  // With the frame above, these two make 24 ms plus a remainder of less than 8 ms. That is at
  // least one 20 ms step and never two, so the latch is read exactly once.
  s.f.Step(1, kShortFrame);
  s.f.Step(1, kShortFrame);
  EXPECT_FALSE(s.input->jumpPending()) << "consumed by exactly one step";
  EXPECT_GT(body->velocity().y, 10.0f) << "the motor jumped (12 m/s)";

  // Back on the ground it stays there: the press was used once.
  s.f.StepSeconds(2.5f);
  EXPECT_TRUE(s.motor->m_IsGrounded);
  EXPECT_NEAR(body->velocity().y, 0.0f, 0.5f);
}

TEST(PlayerInputTest, ActionFlagsFollowTheirButtonsAndAnyJoystickDeflectionAsksForGliding) {
  PlayerTestScene s(true, ControlMode::touch);
  s.f.Step();
  EXPECT_FALSE(s.others->glide);
  // 10 of 75 pixels is a deflection of about 0.13: small, but not zero, which is all that gliding
  // asks for.
  Input::TouchDown(0, PlayerTestScene::kStickCentre + Vector2{0, 10});
  s.f.Step();
  EXPECT_TRUE(s.others->glide) << "also on the ground; the gliding component decides";
  EXPECT_NEAR(s.others->wallCrawlMove.z, 10 / PlayerTestScene::kStickRadius, 1e-4f) << "not doubled";
  Input::TouchUp(0, PlayerTestScene::kStickCentre);

  VirtualInput::SetButtonDown("Fire1");
  VirtualInput::SetButtonDown("Fire2");
  VirtualInput::SetButtonDown("Jump");
  VirtualInput::SetAxis("Mouse ScrollWheel", 1);
  s.f.Step();
  EXPECT_FALSE(s.others->glide);
  EXPECT_TRUE(s.others->grapple);
  EXPECT_TRUE(s.others->startLaser);
  EXPECT_TRUE(s.others->cancleWithJumpButton);
  EXPECT_FALSE(s.others->meleeAttack);
  EXPECT_FLOAT_EQ(s.others->switchWeapon, 1);
  // No button was released in between. The flags that drop react to the press itself, while the
  // laser follows the held button.
  s.f.Step();
  EXPECT_FALSE(s.others->grapple) << "pressed this frame only";
  EXPECT_FALSE(s.others->cancleWithJumpButton);
  EXPECT_TRUE(s.others->startLaser) << "held";
}

TEST(PlayerInputTest, EnterAndLeaveRequestsAreLockedOutForThreeSecondsAfterAnAcceptedOne) {
  PlayerTestScene s(false);
  s.f.Step();
  // The first request is accepted and starts the 3 s timer that enter and leave requests share.
  s.control->GetInVehicle();
  EXPECT_TRUE(GameControl::driving);
  s.control->GetOutVehicle();
  EXPECT_TRUE(GameControl::driving) << "a leave request 0 s later is ignored";
  // Cleared by hand, so that a refused enter request shows as the flag staying false.
  GameControl::driving = false;
  s.f.StepSeconds(2.9f);
  s.control->GetInVehicle();
  EXPECT_FALSE(GameControl::driving) << "a second enter within 3 s is ignored";
  // 3.1 s after the accepted request. The refused ones at 0 s and 2.9 s did not restart the timer,
  // or it would still be running.
  s.f.StepSeconds(0.2f);
  EXPECT_FLOAT_EQ(s.control->drivingTimerValue(), 0) << "the timer stops at 0";
  s.control->GetInVehicle();
  EXPECT_TRUE(GameControl::driving);
}

TEST(PlayerInputTest, VehicleSlotsAreWrittenByTheButtonsAndClearedWhenTheNextSceneCreatesItsHub) {
  PlayerTestScene s(false);
  // The slots are static, so they are read through the class and outlive the hub that wrote them.
  s.control->VehicleHandBrake(true);
  s.control->VehicleShift(true);
  s.control->VehicleAccelForward(1);
  s.control->VehicleAccelBack(0.5f);
  s.control->VehicleSteer(-1);
  s.control->Jumping();
  EXPECT_TRUE(GameControl::brake);
  EXPECT_TRUE(GameControl::shift);
  EXPECT_FLOAT_EQ(GameControl::accelFwd, 1);
  EXPECT_FLOAT_EQ(GameControl::accelBack, 0.5f);
  EXPECT_FLOAT_EQ(GameControl::steerAmount, -1);
  EXPECT_TRUE(GameControl::jump);
  EXPECT_EQ(GameControl::Manager(), s.control);

  // A restarted scene: the hand brake held at death must not stay on.
  s.f.world.scenes().NewEmptyScene("Restarted");
  EXPECT_EQ(GameControl::Manager(), nullptr);
  // Creating the new hub clears the slots; nothing else in this test resets them.
  auto* fresh = s.f.Create("HUD")->AddComponent<GameControl>();
  EXPECT_EQ(GameControl::Manager(), fresh);
  EXPECT_FALSE(GameControl::brake);
  EXPECT_FALSE(GameControl::shift);
  EXPECT_FLOAT_EQ(GameControl::accelFwd, 0);
  EXPECT_FLOAT_EQ(GameControl::steerAmount, 0);
  EXPECT_FALSE(GameControl::jump);
}

TEST(PlayerInputTest, ControlModeComesFromTheSceneUnlessTheProgramOverridesIt) {
  // The override is static and holds for each hub created until it is reset with nullopt, so it
  // has to be taken back before later tests.
  GameControl::SetControlModeOverride(ControlMode::touch);
  {
    PlayerTestScene s(false);
    // A second hub is needed because the test scene sets the mode of its own hub by hand, which
    // would hide the value chosen at creation.
    auto* hub = s.f.Create("Other")->AddComponent<GameControl>();
    EXPECT_EQ(hub->controlMode, ControlMode::touch);
  }
  GameControl::SetControlModeOverride(std::nullopt);
  PlayerTestScene s(false);
  auto* hub = s.f.Create("Other")->AddComponent<GameControl>();
  EXPECT_EQ(hub->controlMode, ControlMode::simple) << "the default";
  Input::SetKey(KeyCode::F2, true);
  s.f.Step();
  EXPECT_EQ(hub->controlMode, ControlMode::touch) << "F2 switches at run time";
  // A number outside 1 and 2 leaves the current mode as it was and logs the value.
  hub->SetControlMode(7);
  EXPECT_EQ(hub->controlMode, ControlMode::touch);
  EXPECT_TRUE(Log::Contains("expected 1 (simple) or 2 (touch), got 7"));
}

TEST(PlayerInputTest, TouchFieldFollowsItsOwnFingerByIdAndReadsZeroFromTheFrameAfterRelease) {
  PlayerTestScene s(false);
  s.f.Step();
  // Finger 0 on the joystick first, finger 1 on the look field: the field's touch is index 1.
  Input::TouchDown(0, PlayerTestScene::kStickCentre);
  Input::TouchDown(1, PlayerTestScene::kLookPoint);
  s.f.Step();
  EXPECT_TRUE(s.field->Pressed);
  EXPECT_EQ(s.field->PointerId, 1);
  Input::TouchMove(1, PlayerTestScene::kLookPoint + Vector2{12, -4});
  s.f.Step();
  EXPECT_EQ(s.field->TouchDist, Vector2(12, -4));

  // The joystick finger lifts: the look finger is now the only touch (index 0). Looked up by id,
  // the drag goes on; the mouse, far away, is never read.
  Input::SetMousePosition({10, 500});
  Input::TouchUp(0, PlayerTestScene::kStickCentre);
  s.f.Step();
  // Positions are absolute and the field reports the change since the last frame: from (12, -4) to
  // (20, -4) is (8, 0).
  Input::TouchMove(1, PlayerTestScene::kLookPoint + Vector2{20, -4});
  s.f.Step();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(s.field->TouchDist, Vector2(8, 0));

  s.f.Step();
  EXPECT_EQ(s.field->TouchDist, Vector2(0, 0)) << "held still";
  // Move and release arrive in the same frame. The movement of (20, 4) is dropped, so lifting the
  // finger does not jerk the camera.
  Input::TouchMove(1, PlayerTestScene::kLookPoint + Vector2{40, 0});
  Input::TouchUp(1, PlayerTestScene::kLookPoint + Vector2{40, 0});
  s.f.Step();
  EXPECT_FALSE(s.field->Pressed);
  EXPECT_EQ(s.field->TouchDist, Vector2(0, 0)) << "released: nothing from this frame on";
  s.f.Step();
  EXPECT_EQ(s.field->TouchDist, Vector2(0, 0));
}

TEST(PlayerInputTest, ButtonEventsAssignFiresOncePerAssignment) {
  PlayerTestScene s(false);
  Entity* be = s.Add("Take", {0.5f, 0.5f}, {0, 0}, {100, 40}, s.hud);
  be->AddComponent<Image>();
  auto* button = be->AddComponent<Button>();
  auto* assign = s.f.Create("Assign")->AddComponent<ButtonEventsAssign>();
  assign->Button = button;
  int fired = 0;
  assign->OnButtonClick.AddListener([&] { ++fired; });
  be->SetActive(false);

  assign->AssignEvents();
  EXPECT_TRUE(be->activeSelf()) << "assigning shows the button";
  button->onClick.AddListener([&] { fired += 100; });  // stale listeners are replaced on assignment
  // Exactly 1 is expected below. A stale listener left in place would add 100, and an action bound
  // twice would give 2.
  assign->AssignEvents();
  button->Click();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(be->activeSelf()) << "hidden after use";
  // Shown again by hand to prove that the click is unbound after use, not just out of reach
  // because the button is hidden.
  be->SetActive(true);
  button->Click();
  EXPECT_EQ(fired, 1) << "a second tap does nothing until the next assignment";
  assign->AssignEvents();
  button->Click();
  EXPECT_EQ(fired, 2);
}
