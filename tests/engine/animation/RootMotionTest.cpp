// Root motion: blend-tree weights, the displacement handed to OnAnimatorMove (blended speed × dt),
// applying it to the transform when nobody takes it over.

#include <cmath>

#include "AnimationTestSupport.h"
#include "engine/animation/BlendTree.h"

namespace engine::test {
namespace {

// Walk 1.5 m/s (1 s cycle), Run 5 m/s (0.7 s cycle), Sprint 8 m/s; turning clips for 2D.
const char* kLocomotion = R"({ "clips": [
    { "name": "Idle", "length": 2.0, "loop": true, "pose": "idle" },
    { "name": "Walk", "length": 1.0, "loop": true, "pose": "walk", "root": { "forward": 1.5 } },
    { "name": "Run", "length": 0.7, "loop": true, "pose": "run", "root": { "forward": 5.0 } },
    { "name": "Sprint", "length": 0.55, "loop": true, "pose": "sprint", "root": { "forward": 8.0 } },
    { "name": "Strafe", "length": 1.0, "loop": true, "pose": "walk", "root": { "side": 2.0, "turn": 90 } },
    { "name": "Hop", "length": 1.0, "pose": "jump", "root": { "forward": 2.0, "height": [[0, 0], [0.5, 1.0], [1, 0.5]] } } ],
  "parameters": [ { "name": "Forward", "type": "float" }, { "name": "Turn", "type": "float" } ],
  "layers": [ { "name": "Base", "states": [
    { "name": "Grounded", "motion": { "blend": "1D", "parameter": "Forward", "children": [
        { "clip": "Idle", "threshold": 0 }, { "clip": "Walk", "threshold": 0.5 },
        { "clip": "Run", "threshold": 1 }, { "clip": "Sprint", "threshold": 2 } ] } },
    { "name": "Strafe", "clip": "Strafe" }, { "name": "Hop", "clip": "Hop" } ] } ] })";

TEST(BlendTree, OneDimensionalWeightsInterpolateBetweenNeighbouringThresholds) {
  BlendTree t;
  t.type = BlendTree::Type::Simple1D;
  for (float th : {0.0f, 0.5f, 1.0f, 2.0f}) {
    BlendTree::Child c;
    c.threshold = th;
    t.children.push_back(std::move(c));
  }
  struct Case {
    float x;
    std::vector<float> w;
  };
  const Case cases[] = {{-1, {1, 0, 0, 0}},     {0, {1, 0, 0, 0}},   {0.25f, {0.5f, 0.5f, 0, 0}},
                        {0.75f, {0, 0.5f, 0.5f, 0}}, {1.5f, {0, 0, 0.5f, 0.5f}}, {3, {0, 0, 0, 1}}};
  std::vector<float> w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    t.Weights(c.x, 0, w);
    for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], c.w[i], 1e-5f);
  }
}

TEST(BlendTree, TwoDimensionalWeightsAreOneAtEachChildAndAlwaysSumToOne) {
  BlendTree t;
  t.type = BlendTree::Type::Freeform2D;
  const Vector2 positions[] = {{0, 0}, {0, 0.5f}, {0, 1}, {0, 2}, {-1.57f, 0}, {1.57f, 0}, {-1.57f, 1}, {1.57f, 1}};
  for (Vector2 p : positions) {
    BlendTree::Child c;
    c.position = p;
    t.children.push_back(std::move(c));
  }
  std::vector<float> w;
  for (size_t i = 0; i < t.children.size(); ++i) {
    t.Weights(positions[i].x, positions[i].y, w);
    for (size_t j = 0; j < w.size(); ++j) EXPECT_NEAR(w[j], i == j ? 1.0f : 0.0f, 1e-5f) << i << " " << j;
  }
  // Straight ahead between walk and run: half each, as in one dimension.
  t.Weights(0, 0.75f, w);
  EXPECT_NEAR(w[1], 0.5f, 1e-4f);
  EXPECT_NEAR(w[2], 0.5f, 1e-4f);
  for (float x : {-3.0f, -0.7f, 0.2f, 1.0f, 2.5f})
    for (float y : {-1.0f, 0.1f, 0.6f, 1.4f, 3.0f}) {
      t.Weights(x, y, w);
      float sum = 0;
      for (float v : w) {
        EXPECT_GE(v, 0.0f);
        sum += v;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f) << x << ", " << y;
    }
  // Turning right while running leans on the right-hand children.
  t.Weights(1.0f, 1.0f, w);
  EXPECT_GT(w[7], w[6]);
}

TEST(RootMotion, TheHookGetsTheBlendedSpeedTimesTheStepAndOwnsTheMotion) {
  struct Case {
    float forward;
    float speed;
    float expectedMetresPerSecond;
  };
  // The blend of walk (1.5) and run (5) at 0.75 is 3.25 m/s, although the two cycles differ in length.
  const Case cases[] = {{0.75f, 1.0f, 3.25f}, {1.0f, 1.0f, 5.0f}, {1.5f, 1.0f, 6.5f}, {2.0f, 1.0f, 8.0f}, {0.75f, 2.0f, 6.5f}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.forward);
    AnimFixture f;
    Animator* a = f.Spawn(kLocomotion);
    a->speed = c.speed;
    a->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // facing +X
    auto* probe = a->entity().AddComponent<MoveProbe>();
    a->SetFloat("Forward", c.forward);
    f.Step(10);
    ASSERT_EQ(probe->deltas.size(), 10u);
    for (size_t i = 0; i < probe->deltas.size(); ++i) {
      const Vector3 d = probe->deltas[i];
      EXPECT_NEAR(d.x, c.expectedMetresPerSecond * probe->stepTimes[i], 1e-4f);
      EXPECT_NEAR(d.z, 0.0f, 1e-4f);
      EXPECT_FLOAT_EQ(probe->stepTimes[i], SceneFixture::kFrame);
    }
    EXPECT_NEAR(a->velocity().x, c.expectedMetresPerSecond, 1e-3f);
    // The hook took the motion over: the transform did not move.
    EXPECT_EQ(a->transform().position(), Vector3::zero);
  }
}

TEST(RootMotion, WithoutAHookTheAnimatorMovesTheEntityWhenAllowed) {
  for (bool apply : {true, false}) {
    SCOPED_TRACE(apply);
    AnimFixture f;
    Animator* a = f.Spawn(kLocomotion);
    a->applyRootMotion = apply;
    a->SetFloat("Forward", 1.0f);
    f.StepSeconds(1.0f);
    EXPECT_NEAR(a->transform().position().z, apply ? 5.0f : 0.0f, 1e-3f);
    EXPECT_NEAR(a->deltaPosition().z, 5.0f * SceneFixture::kFrame, 1e-4f);  // reported either way
  }
}

TEST(RootMotion, ASwitchedOffHookLeavesTheMotionToTheAnimator) {
  AnimFixture f;
  Animator* a = f.Spawn(kLocomotion);
  auto* probe = a->entity().AddComponent<MoveProbe>();
  probe->SetEnabled(false);
  a->SetFloat("Forward", 0.5f);
  f.StepSeconds(1.0f);
  EXPECT_TRUE(probe->deltas.empty());
  EXPECT_NEAR(a->transform().position().z, 1.5f, 1e-3f);
}

TEST(RootMotion, SideSpeedTurnAndHeightCurvesMoveTheRoot) {
  {
    AnimFixture f;
    Animator* a = f.Spawn(kLocomotion);
    a->Play("Strafe");
    f.StepSeconds(1.0f);
    // 2 m/s to the right while turning 90°/s to the right: an arc ending 90° turned.
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 0.5f);
    const Vector3 p = a->transform().position();
    EXPECT_NEAR(Vector3::Distance(p, Vector3::zero), 2.0f * 2.0f / Mathf::PI * std::sqrt(2.0f), 0.05f);  // chord of the arc
  }

  AnimFixture g;
  Animator* b = g.Spawn(kLocomotion);
  b->Play("Hop");
  g.StepSeconds(0.5f);
  EXPECT_NEAR(b->transform().position().y, 1.0f, 0.02f);  // the curve's height at 0.5
  g.StepSeconds(1.0f);
  // The clip plays once: it ends at height 0.5 and 2 m/s × 1 s forward, then stands still.
  EXPECT_NEAR(b->transform().position().y, 0.5f, 1e-3f);
  EXPECT_NEAR(b->transform().position().z, 2.0f, 0.01f);
}

TEST(RootMotion, PhysicsUpdateModeMovesOncePerStepWithTheFixedStep) {
  AnimFixture f;
  Animator* a = f.Spawn(kLocomotion);
  a->updateMode = AnimatorUpdateMode::AnimatePhysics;
  auto* probe = a->entity().AddComponent<MoveProbe>();
  a->SetFloat("Forward", 1.0f);
  f.StepSeconds(1.0f);
  ASSERT_GE(probe->deltas.size(), 49u);  // 50 steps of 0.02 s in 30 frames
  ASSERT_LE(probe->deltas.size(), 51u);
  for (size_t i = 0; i < probe->deltas.size(); ++i) {
    EXPECT_FLOAT_EQ(probe->stepTimes[i], 0.02f);
    EXPECT_NEAR(probe->deltas[i].z, 5.0f * 0.02f, 1e-5f);
  }
}

}  // namespace
}  // namespace engine::test
