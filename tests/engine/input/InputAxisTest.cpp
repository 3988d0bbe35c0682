// Named axes: smoothing towards the pressed direction, gravity back to 0, snap, dead zone.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace engine {
namespace {

// Drives named axes through keys, a device value and pointer deltas, then reads back the smoothed
// and raw values. Keys and pointer deltas are fed in first and BeginFrame(dt) turns them into axis
// values, while a device value is read with no frame in between. Input is static state shared by
// the tests, so the fixture resets it on both sides of each one.
class InputAxisTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }

  // D pulls towards +1 and A towards -1. The dead value stays at its default, which the release
  // test's own model depends on.
  static void Configure(float gravity, float sensitivity, bool snap = true) {
    AxisSettings a{"Test", KeyCode::D, KeyCode::A};
    a.gravity = gravity;
    a.sensitivity = sensitivity;
    a.snap = snap;
    Input::ConfigureAxes({a});
  }
};

TEST_F(InputAxisTest, ReleasedAxisFallsBackToZeroAtGravityUnitsPerSecond) {
  struct Case {
    float gravity, dt;
  };
  for (const Case c : {Case{3, 1.0f / 30}, Case{3, 1.0f / 60}, Case{1, 1.0f / 30}, Case{10, 0.02f}}) {
    SCOPED_TRACE(testing::Message() << "gravity " << c.gravity << " dt " << c.dt);
    Input::Reset();
    // Sensitivity 1000 covers the whole range in one frame even at dt 1/60, so each fall starts
    // from exactly 1.
    Configure(c.gravity, 1000);
    Input::SetKey(KeyCode::D, true);
    Input::BeginFrame(c.dt);
    ASSERT_FLOAT_EQ(Input::GetAxis("Test"), 1.0f);
    Input::SetKey(KeyCode::D, false);
    float expected = 1;
    int frames = 0;
    // Models the fall beside the real axis: gravity 10 at dt 0.02 loses 0.2 a frame, so 5 frames.
    // A rounding residue below 0.001 counts as 0 and cannot cost an extra frame.
    while (expected > 0) {
      Input::BeginFrame(c.dt);
      expected = std::max(0.0f, expected - c.gravity * c.dt);
      if (expected < 0.001f) expected = 0;  // the default dead value
      ++frames;
      ASSERT_NEAR(Input::GetAxis("Test"), expected, 1e-4f) << "frame " << frames;
      ASSERT_LT(frames, 10000);
    }
    // 1 / gravity seconds to fall from full deflection, rounded up to whole frames.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(1.0f / (c.gravity * c.dt) - 1e-3f)));
    Input::BeginFrame(c.dt);
    EXPECT_EQ(Input::GetAxis("Test"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("Test"), 0.0f);
  }
}

TEST_F(InputAxisTest, PressedAxisRisesAtSensitivityAndRawJumpsAtOnce) {
  Configure(3, 3);
  Input::SetKey(KeyCode::D, true);
  Input::BeginFrame(0.1f);
  EXPECT_NEAR(Input::GetAxis("Test"), 0.3f, 1e-5f);
  EXPECT_EQ(Input::GetAxisRaw("Test"), 1.0f);
  // Ten more frames would add 3.0 without a clamp.
  for (int i = 0; i < 10; ++i) Input::BeginFrame(0.1f);
  EXPECT_EQ(Input::GetAxis("Test"), 1.0f);  // never beyond the target
}

TEST_F(InputAxisTest, SnapJumpsThroughZeroWhenTheOppositeKeyIsPressed) {
  for (bool snap : {true, false}) {
    SCOPED_TRACE(snap ? "snap" : "no snap");
    Input::Reset();
    Configure(3, 3, snap);
    Input::SetKey(KeyCode::D, true);
    for (int i = 0; i < 5; ++i) Input::BeginFrame(0.1f);
    ASSERT_EQ(Input::GetAxis("Test"), 1.0f);
    Input::SetKey(KeyCode::D, false);
    Input::SetKey(KeyCode::A, true);
    // With snap the value drops from 1 to 0 before moving 0.3 towards A, giving -0.3; without it,
    // 1 - 0.3 = 0.7.
    Input::BeginFrame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Test"), snap ? -0.3f : 0.7f, 1e-5f);
  }
}

TEST_F(InputAxisTest, DeviceValuesInsideTheDeadZoneReadAsZero) {
  AxisSettings a{"Stick"};
  a.dead = 0.1f;
  Input::ConfigureAxes({a});
  Input::SetDeviceAxis("Stick", 0.05f);
  EXPECT_EQ(Input::GetAxis("Stick"), 0.0f);
  EXPECT_EQ(Input::GetAxisRaw("Stick"), 0.0f);
  Input::SetDeviceAxis("Stick", -0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Stick"), -0.5f);
  EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Stick"), -0.5f);
}

TEST_F(InputAxisTest, MouseAxesAreThisFramesPointerDeltaTimesSensitivity) {
  Input::AddMouseDelta({10, -4});
  Input::AddMouseDelta({5, 0});
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // not before the frame forms it
  Input::BeginFrame(1.0f / 30);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 1.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.4f);
  // No new delta arrived, and the previous one was used up by its frame.
  Input::BeginFrame(1.0f / 30);
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

}  // namespace
}  // namespace engine
