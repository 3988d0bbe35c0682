// The helicopter template on a flat pad, flown through the input axes with the engine switched
// on directly (no pilot): spin-up before lift-off, hovering, composed moves, tilt, spin-down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CarFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Mathf.h"
#include "engine/core/ProjectSettings.h"
#include "game/vehicles/HeliAudioManager.h"
#include "game/vehicles/HeliControls.h"
#include "game/vehicles/Movement.h"
#include "game/vehicles/Rotator.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

struct Heli {
  Entity* root = nullptr;
  HeliControls* controls = nullptr;
  Movement* move = nullptr;
  Rotator* rotator = nullptr;
  HeliAudioManager* audio = nullptr;
  Rigidbody* body = nullptr;
  Transform* airframe = nullptr;
  float rotorSpeed() const { return rotator->GetCurrentRotationSpeed(); }
};

class HeliTest : public RoadTest {
 protected:
  HeliTest() : RoadTest({400, 1, 400}, "pavement") {}

  /// The template with `movementFields` merged into its Movement settings.
  Heli Spawn(const Json& movementFields = Json::object()) {
    Heli h;
    h.root = SpawnEditedTemplate("Helicopter", {0, 0.02f, 0}, Quaternion::identity, [&](Json& comp) {
      if (comp["type"] == "Movement") comp["fields"].update(movementFields);
    });
    if (!h.root) return h;
    h.controls = h.root->GetComponent<HeliControls>();
    h.move = h.root->GetComponent<Movement>();
    h.rotator = h.root->GetComponent<Rotator>();
    h.audio = h.root->GetComponent<HeliAudioManager>();
    h.body = h.root->GetComponent<Rigidbody>();
    h.airframe = h.move ? h.move->bodyTransform.get() : nullptr;
    f.StepSeconds(1);  // settle on the skids
    return h;
  }
  /// Engine on and the rotors at full speed, hovering at about `height` m.
  void TakeOff(Heli& h, float height) {
    h.controls->engineEnabled = true;
    while (!h.move->flying()) f.Step();
    Input::SetDeviceAxis("UpDown", 1);
    while (h.body->position().y < height) f.Step();
    Input::SetDeviceAxis("UpDown", 0);
    f.StepSeconds(6);  // the climb speed dies away (smoothed), then it stands
  }
};

TEST_F(HeliTest, RotorsSpinUpByAFixedStepAndItLiftsOffOnlyOnceTheyPassTheThreshold) {
  Heli h = Spawn({{"fanRotationSpeed", 10}, {"moveOnPercentage", 0.5}});
  ASSERT_TRUE(h.root && h.controls && h.move && h.rotator && h.audio && h.body && h.airframe);
  EXPECT_FLOAT_EQ(h.rotorSpeed(), 0);
  EXPECT_FALSE(h.move->flying());
  const float ground = h.body->position().y;

  // Full climb input from the first frame: nothing may lift before the rotors are fast enough.
  Input::SetDeviceAxis("UpDown", 1);
  h.controls->engineEnabled = true;
  int frame = 0;
  while (!h.move->flying() && frame < 100) {
    f.Step();
    ++frame;
    EXPECT_NEAR(h.rotorSpeed(), 0.2f * static_cast<float>(frame), 1e-4f) << frame;
    if (!h.move->flying()) {
      EXPECT_LE(h.rotorSpeed(), 5.0f + 1e-4f) << frame;
      EXPECT_NEAR(h.body->position().y, ground, 0.01f) << "lift before spin-up at frame " << frame;
      EXPECT_TRUE(h.body->useGravity);
    }
  }
  ASSERT_TRUE(h.move->flying());
  EXPECT_GT(h.rotorSpeed(), 5.0f);
  // A paused game holds the rotor speed.
  const float before = h.rotorSpeed();
  Time::SetTimeScale(0);
  f.Step(20);
  Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(h.rotorSpeed(), before);
  EXPECT_LE(frame, 26);  // 26 × 0.2 = 5.2 is the first step strictly above 5
  EXPECT_GE(frame, 25);
  EXPECT_FALSE(h.body->useGravity);
  f.StepSeconds(2);
  EXPECT_GT(h.body->position().y, ground + 2) << "climbs once flying";
  // Full speed is kept and not exceeded by more than one step.
  f.StepSeconds(3);
  EXPECT_GE(h.rotorSpeed(), 10.0f - 1e-3f);
  EXPECT_LT(h.rotorSpeed(), 10.2f + 1e-3f);
}

TEST_F(HeliTest, WithNeutralInputItHoldsItsAltitudeAndPositionWithoutDrift) {
  Heli h = Spawn();
  TakeOff(h, 20);
  const Vector3 start = h.body->position();
  f.StepSeconds(8);
  const Vector3 end = h.body->position();
  EXPECT_NEAR(end.y, start.y, 0.01f);
  EXPECT_NEAR(end.x, start.x, 0.01f);
  EXPECT_NEAR(end.z, start.z, 0.01f);
  EXPECT_LT(h.body->velocity().magnitude(), 1e-3f);
  EXPECT_GT(end.y, 19.0f);
}

TEST_F(HeliTest, DesktopYawKeysAndMouseTurnAFlyingHelicopterTheWayTheyPoint) {
  struct Case {
    const char* name;
    KeyCode key;     // held for the whole turn, or None
    float mouseX;    // pointer pixels moved per frame
    float expected;  // sign of the heading change (+ = to the right)
  };
  const Case cases[] = {
      {"yaw right key", KeyCode::X, 0, 1},
      {"yaw left key", KeyCode::Z, 0, -1},
      {"mouse moved right", KeyCode::None, 8, 1},
      {"mouse moved left", KeyCode::None, -8, -1},
  };
  ProjectSettings::Get().Load(ContentPath("project.json"));
  Input::ConfigureFromProject();  // the project's key axes ("Yaw")
  Heli h = Spawn();
  TakeOff(h, 10);
  auto frame = [&] {
    Input::BeginFrame(f.kFrame);  // the frame loop's input step: key axes and the mouse delta
    f.Step();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto heading = [&] {
      const Vector3 fwd = h.root->transform().forward();
      return std::atan2(fwd.x, fwd.z) * Mathf::Rad2Deg;
    };
    const float before = heading();
    const Vector3 where = h.body->position();
    if (c.key != KeyCode::None) Input::SetKey(c.key, true);
    for (int i = 0; i < 60; ++i) {
      if (c.mouseX != 0) Input::AddMouseDelta({c.mouseX, 0});
      frame();
    }
    if (c.key != KeyCode::None) Input::SetKey(c.key, false);
    const float turned = Mathf::DeltaAngle(before, heading());
    EXPECT_GT(turned * c.expected, 5.0f) << "turned " << turned << " degrees";
    EXPECT_NEAR(h.body->position().y, where.y, 0.5f);  // turning does not climb or sink
    for (int i = 0; i < 180; ++i) frame();  // the turn dies away before the next case
  }
}

TEST_F(HeliTest, WithTheProjectKeysEOnlyEntersAndLeavesWhileSpaceClimbsAndLeftCtrlDescends) {
  ProjectSettings::Get().Load(ContentPath("project.json"));
  Input::ConfigureFromProject();
  // No key of the enter/leave button may also move the helicopter up or down.
  const std::optional<AxisSettings> upDown = Input::FindAxis("UpDown");
  ASSERT_TRUE(upDown);
  for (KeyCode k : Input::ButtonKeys("VehicleInteraction")) {
    EXPECT_NE(k, upDown->positive);
    EXPECT_NE(k, upDown->negative);
    EXPECT_NE(k, upDown->altPositive);
    EXPECT_NE(k, upDown->altNegative);
  }
  Heli h = Spawn();
  TakeOff(h, 10);
  auto hold = [&](KeyCode key, float seconds) {
    const float y = h.body->position().y;
    Input::SetKey(key, true);
    bool leaveRequested = false;
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      Input::BeginFrame(f.kFrame);
      leaveRequested = leaveRequested || VirtualInput::GetButtonDown("VehicleInteraction");
      f.Step();
    }
    Input::SetKey(key, false);
    for (int i = 0; i < 120; ++i) {  // the climb speed dies away
      Input::BeginFrame(f.kFrame);
      f.Step();
    }
    return std::pair{h.body->position().y - y, leaveRequested};
  };
  const auto [eClimb, eLeaves] = hold(KeyCode::E, 1);
  EXPECT_NEAR(eClimb, 0, 0.05f) << "E does not climb";
  EXPECT_TRUE(eLeaves) << "E is the enter/leave request";
  const auto [spaceClimb, spaceLeaves] = hold(KeyCode::Space, 1);
  EXPECT_GT(spaceClimb, 1.0f);
  EXPECT_FALSE(spaceLeaves);
  const auto [ctrlClimb, ctrlLeaves] = hold(KeyCode::LeftControl, 1);
  EXPECT_LT(ctrlClimb, -1.0f);
  EXPECT_FALSE(ctrlLeaves);
}

TEST_F(HeliTest, ADescentAtFullSpeedSettlesOnTheGroundInsteadOfSinkingIntoIt) {
  Heli h = Spawn();
  TakeOff(h, 12);
  Input::SetDeviceAxis("UpDown", -1);
  f.StepSeconds(5);
  EXPECT_NEAR(h.body->position().y, 0, 0.03f);
  EXPECT_TRUE(h.move->flying());
  h.controls->engineEnabled = false;
  Input::SetDeviceAxis("UpDown", 0);
  f.StepSeconds(8);
  EXPECT_NEAR(h.body->position().y, 0, 0.03f) << "rests on its skids once the rotors stopped";
}

TEST_F(HeliTest, ClimbStrafeAndForwardInTheSameFrameAllCountAndTheAirframeTiltsToTheFullAngle) {
  Heli h = Spawn({{"movementSmoothness", 0.3}, {"upDownSmoothness", 0.3}});
  TakeOff(h, 10);
  const Vector3 start = h.body->position();
  Input::SetDeviceAxis("Vertical", 1);
  Input::SetDeviceAxis("Horizontal", 1);
  Input::SetDeviceAxis("UpDown", 1);
  f.StepSeconds(3);
  const Vector3 d = h.body->position() - start;
  // Forward (+z) and sideways (+x) share speed and smoothing, so they cover the same distance;
  // the climb runs at its own speed. A move that overrode the others would leave two at zero.
  const float speed = h.move->movementSpeed, climb = h.move->upDownSpeed;
  EXPECT_GT(d.z, 0.8f * speed * 3 * 0.85f);
  EXPECT_NEAR(d.x, d.z, 0.05f * d.z);
  EXPECT_GT(d.y, 0.8f * climb * 3 * 0.85f);
  // Pitch forward by movementAngle about local x, roll by −movementAngle about local z.
  const Quaternion expected = Quaternion::Euler(h.move->movementAngle, 0, -h.move->movementAngle);
  EXPECT_LT(Quaternion::Angle(h.airframe->localRotation(), expected), 0.5f);
  // Leaving the stick: the speeds fall back and it stops in the air.
  Input::SetDeviceAxis("Vertical", 0);
  Input::SetDeviceAxis("Horizontal", 0);
  Input::SetDeviceAxis("UpDown", 0);
  f.StepSeconds(3);
  const Vector3 stop = h.body->position();
  f.StepSeconds(1);
  EXPECT_LT((h.body->position() - stop).magnitude(), 0.01f);
  EXPECT_LT(Quaternion::Angle(h.airframe->localRotation(), Quaternion::identity), 0.5f);
}

TEST_F(HeliTest, LeftInTheAirItHoversWhileTheRotorsSpinDownThenDropsAndTheRotorsStopWithoutTurningBack) {
  Heli h = Spawn();
  TakeOff(h, 15);
  const float height = h.body->position().y;
  h.controls->engineEnabled = false;
  int hoverFrames = 0;
  while (h.move->flying()) {
    f.Step();
    if (h.move->flying()) {
      ++hoverFrames;
      EXPECT_NEAR(h.body->position().y, height, 0.01f);
    }
  }
  // From full speed down to the threshold at 0.2 per frame.
  const float frames = h.move->fanRotationSpeed * (1 - h.move->moveOnPercentage) / 0.2f;
  EXPECT_GE(hoverFrames, static_cast<int>(frames) - 2);
  EXPECT_LE(hoverFrames, static_cast<int>(frames) + 2);
  f.StepSeconds(4);
  EXPECT_LT(h.body->position().y, 1.0f) << "falls once the rotors are too slow";
  // Spun down to exactly 0, never below, and the rotors hold still.
  f.StepSeconds(2);
  EXPECT_EQ(h.rotorSpeed(), 0.0f);
  const Quaternion mainRotor = h.rotator->fans[0].fan->localRotation();
  f.StepSeconds(1);
  EXPECT_LT(Quaternion::Angle(h.rotator->fans[0].fan->localRotation(), mainRotor), 1e-3f);
}

TEST_F(HeliTest, ZeroSmoothTimesStillFlyToTheTargetSpeedsWithoutBreakingTheMotion) {
  Heli h = Spawn({{"movementSmoothness", 0}, {"upDownSmoothness", 0}});
  h.audio->pitchSmoothness = 0;
  TakeOff(h, 5);
  const Vector3 start = h.body->position();
  Input::SetDeviceAxis("Vertical", 1);
  f.StepSeconds(1);
  const Vector3 d = h.body->position() - start;
  ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
  EXPECT_NEAR(d.z, h.move->movementSpeed, 0.1f * h.move->movementSpeed);
  EXPECT_TRUE(std::isfinite(h.audio->currentPitch()));
  EXPECT_NEAR(h.audio->currentPitch(), 1.15f, 0.01f);
}

TEST_F(HeliTest, EngineSoundLoopsAndItsPitchFollowsOffHoverAndMoving) {
  Heli h = Spawn();
  auto* source = h.root->GetComponent<AudioSource>();
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop);
  EXPECT_NEAR(source->pitch, 0.0f, 1e-3f);  // off: offPitch
  TakeOff(h, 5);
  f.StepSeconds(6);
  EXPECT_NEAR(source->pitch, h.audio->onPitch, 0.02f);
  Input::SetDeviceAxis("Vertical", 1);
  f.StepSeconds(4);
  EXPECT_NEAR(source->pitch, h.audio->movingPitch, 0.02f);
  Input::SetDeviceAxis("Vertical", 0);
  h.controls->engineEnabled = false;
  f.StepSeconds(8);
  EXPECT_NEAR(source->pitch, h.audio->offPitch, 0.02f);
}

}  // namespace
