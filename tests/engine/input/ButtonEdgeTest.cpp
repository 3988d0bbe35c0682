// Button edges: a press is "down" in exactly one frame, identically in that frame's physics steps
// and its Update.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Reflect.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "support/SceneFixture.h"

namespace engine {
namespace {

/// Records, per frame, what the steps and the Update of that frame saw of "Jump".
class JumpRecorder : public Component {
 public:
  struct Seen {
    uint64_t frame;
    bool inStep;
    bool down;
    bool held;
  };
  std::vector<Seen> seen;
  bool pressInNextUpdate = false;
  bool releaseInNextUpdate = false;

  int DownCount(bool inStep) const {
    int n = 0;
    for (const Seen& s : seen) n += (s.inStep == inStep && s.down) ? 1 : 0;
    return n;
  }
  std::vector<uint64_t> DownFrames(bool inStep) const {
    std::vector<uint64_t> f;
    for (const Seen& s : seen)
      if (s.inStep == inStep && s.down) f.push_back(s.frame);
    return f;
  }

 protected:
  void FixedUpdate() override { seen.push_back({Time::frameCount(), true, VirtualInput::GetButtonDown("Jump"), VirtualInput::GetButton("Jump")}); }
  void Update() override {
    seen.push_back({Time::frameCount(), false, VirtualInput::GetButtonDown("Jump"), VirtualInput::GetButton("Jump")});
    // A press registered after this frame's steps: between two physics steps.
    if (pressInNextUpdate) VirtualInput::SetButtonDown("Jump");
    if (releaseInNextUpdate) VirtualInput::SetButtonUp("Jump");
    pressInNextUpdate = releaseInNextUpdate = false;
  }
};

class ButtonEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    f.world.GetOrAddSystem<InputSystem>();
    rec = f.Create("Recorder")->AddComponent<JumpRecorder>();
  }
  void TearDown() override { Input::Reset(); }
  test::SceneFixture f;
  JumpRecorder* rec = nullptr;
};

TEST_F(ButtonEdgeTest, VirtualPressBetweenTwoStepsIsDownOnceInTheNextStepAndThatFramesUpdate) {
  f.Step(2, 0.02f);  // one physics step per frame
  rec->pressInNextUpdate = true;
  f.Step(1, 0.02f);  // frame 3: pressed in its Update, after its step
  const uint64_t pressFrame = Time::frameCount();
  f.Step(5, 0.02f);
  EXPECT_EQ(rec->DownFrames(true), std::vector<uint64_t>{pressFrame + 1});
  EXPECT_EQ(rec->DownFrames(false), std::vector<uint64_t>{pressFrame + 1});
  // Held from the next frame on until released.
  EXPECT_TRUE(rec->seen.back().held);
  rec->releaseInNextUpdate = true;
  f.Step(2, 0.02f);
  EXPECT_FALSE(rec->seen.back().held);
  EXPECT_EQ(rec->DownCount(true), 1);
  EXPECT_EQ(rec->DownCount(false), 1);
}

TEST_F(ButtonEdgeTest, EveryStepOfTheFrameSeesTheSameEdgeAsItsUpdate) {
  f.Step(1, 0.04f);
  VirtualInput::SetButtonDown("Jump");  // between frames
  f.Step(1, 0.04f);                     // two physics steps in this frame
  const uint64_t frame = Time::frameCount();
  f.Step(3, 0.04f);
  EXPECT_EQ(rec->DownFrames(true), (std::vector<uint64_t>{frame, frame}));
  EXPECT_EQ(rec->DownFrames(false), std::vector<uint64_t>{frame});
}

TEST_F(ButtonEdgeTest, APressAndReleaseBetweenFramesIsStillOneDownAndOneUp) {
  f.Step(1, 0.02f);
  VirtualInput::SetButtonDown("Jump");
  VirtualInput::SetButtonUp("Jump");
  f.Step(1, 0.02f);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  EXPECT_FALSE(Input::GetButton("Jump"));
  f.Step(1, 0.02f);
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  EXPECT_FALSE(Input::GetButtonUp("Jump"));
}

TEST_F(ButtonEdgeTest, LateEdgesMergedInBeginFrameCountForThisFrameOnly) {
  // What the UI does: route this frame's pointers after the edges were formed, then merge.
  Input::BeginFrame(0.02f);
  VirtualInput::SetButtonDown("Fire1");
  Input::MergeLateEdges();
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  Input::BeginFrame(0.02f);
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
  EXPECT_TRUE(Input::GetButton("Fire1"));
}

TEST_F(ButtonEdgeTest, KeyboardAndVirtualHoldersOfOneButtonReleaseIndependently) {
  Input::BindButton("Jump", KeyCode::Space);
  Input::SetKey(KeyCode::Space, true);
  VirtualInput::SetButtonDown("Jump");
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  Input::SetKey(KeyCode::Space, false);
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(Input::GetButton("Jump"));  // the on-screen button still holds it
  EXPECT_FALSE(Input::GetButtonUp("Jump"));
  VirtualInput::SetButtonUp("Jump");
  Input::BeginFrame(0.02f);
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
}

}  // namespace
}  // namespace engine
