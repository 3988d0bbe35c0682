// Wall crawling on a test wall: attaching from the ground, the crawl direction from the input,
// hanging, the climb over the top edge, the jump drop-off, the grapple ending a crawl, and no
// crawl from input while gliding, grappling or in the air.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/physics/Physics.h"
#include "game/abilities/GrappleHeroScene.h"
#include "game/abilities/WallCrawlingSystem.h"
#include "game/player/PlayerTestScene.h"
#include "game/vehicles/PlayerCamera.h"

namespace game::test {
namespace {

using namespace engine;

constexpr int kImpactLayer = 8;  // "Impact" in content/project.json
constexpr float kWallFace = 2.5f;  // z of the wall's near face
const Vector3 kCamOffset{0, 1.4f, 0};
const Vector3 kCrawlCamOffset{0, 2.5f, -1};

// The player scene (floor, camera, HUD, hero with motor and input) in keyboard mode, a wall of
// the "Impact" layer across +z and wall crawling on the hero.
class CrawlScene : public PlayerTestScene {
 public:
  explicit CrawlScene(float wallHeight = 12, Vector3 heroStart = {0, 0, 1.8f})
      : PlayerTestScene(false, ControlMode::simple) {
    wall = f.Create("Wall");
    wall->SetLayer(kImpactLayer);
    wall->transform().SetPosition({0, wallHeight / 2, kWallFace + 2});
    wall->AddComponent<BoxCollider>()->size = {20, wallHeight, 4};

    cam = camera->AddComponent<PlayerCamera>();  // no target: it stays put, only its offset is read
    cam->targetOffset = kCamOffset;

    AddHero(heroStart, false);
    crawl = hero->AddComponent<WallCrawlingSystem>();
    crawl->crawlSpeed = 3;
    crawl->wallDetectionRange = 1;
    crawl->wallLayer = LayerMask(1u << kImpactLayer);
    crawl->crawlingCamOffset = kCrawlCamOffset;
  }

  void Stick(float h, float v) {
    Input::SetDeviceAxis("Horizontal", h);
    Input::SetDeviceAxis("Vertical", v);
  }
  // Holds `v` forward until the hero is attached and snapped to the wall (at most 2 s).
  void AttachWithInput(float h, float v) {
    Stick(h, v);
    for (int i = 0; i < 60 && !(crawl->crawling() && crawl->attached() && !crawl->attachPending()); ++i) f.Step();
    ASSERT_TRUE(crawl->crawling()) << "never attached";
    ASSERT_FALSE(crawl->attachPending());
  }
  void PressJump() {
    Input::SetDeviceButton("Jump", true);
    f.Step();
    Input::SetDeviceButton("Jump", false);
  }
  Vector3 pos() const { return hero->transform().position(); }
  Vector3 euler() const { return hero->transform().eulerAngles(); }
  static float Wrapped(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

  Entity* wall = nullptr;
  PlayerCamera* cam = nullptr;
  WallCrawlingSystem* crawl = nullptr;
};

void ExpectOnFoot(CrawlScene& s) {
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_FALSE(s.crawl->attached());
  EXPECT_TRUE(s.body->useGravity);
  EXPECT_FALSE(s.body->isKinematic);
  EXPECT_TRUE(s.motor->enabled());
  EXPECT_TRUE(s.input->enabled());
  EXPECT_NEAR(s.capsule->center.y, 0.9f, 1e-5f);
  EXPECT_NEAR(s.cam->targetOffset.y, kCamOffset.y, 1e-5f);
  EXPECT_FALSE(s.animator->GetBool("isCrawling"));
  EXPECT_NEAR(CrawlScene::Wrapped(s.euler().x), 0, 0.5f);
  EXPECT_NEAR(CrawlScene::Wrapped(s.euler().z), 0, 0.5f);
}

TEST(WallCrawling, SmallForwardInputAgainstAnImpactWallAttachesThenClimbsAtFullSpeedAndHangsWithoutInput) {
  CrawlScene s;
  s.f.Step(15);  // settle on the floor: the motor reports "OnGround"
  ASSERT_TRUE(s.animator->GetBool("OnGround"));

  s.AttachWithInput(0, 0.2f);  // a small deflection still crawls at the full speed
  // Glued 0.3 m off the face, facing into it, with the body handed over to the crawl.
  EXPECT_NEAR(s.pos().z, kWallFace - 0.3f, 0.05f);
  EXPECT_GT(Vector3::Dot(s.hero->transform().forward(), Vector3::forward), 0.999f);
  EXPECT_FALSE(s.body->useGravity);
  EXPECT_FALSE(s.motor->enabled());
  EXPECT_FALSE(s.input->enabled());
  EXPECT_EQ(s.capsule->center, Vector3::zero);
  EXPECT_EQ(s.cam->targetOffset, kCrawlCamOffset);
  EXPECT_TRUE(s.animator->GetBool("isCrawling"));
  EXPECT_TRUE(s.animator->GetBool("OnGround"));

  // Already on the wall: a further attach request changes nothing, not even the input.
  const Vector3 heldMove = s.crawl->crawlMove();
  s.crawl->StartCrawling(false);
  EXPECT_EQ(s.crawl->crawlMove(), heldMove);
  EXPECT_NEAR(heldMove.magnitude(), 1, 1e-5f);

  const Vector3 before = s.pos();
  s.f.Step(30);
  EXPECT_NEAR(s.pos().y - before.y, 3.0f, 0.15f);  // crawlSpeed × 1 s
  EXPECT_NEAR(s.pos().z, before.z, 0.05f);
  EXPECT_NEAR(s.pos().x, before.x, 0.05f);
  EXPECT_FALSE(s.body->isKinematic);
  EXPECT_NEAR(s.animator->GetFloat("Forward"), 1, 1e-5f);

  // No input: hanging still on a kinematic body.
  s.Stick(0, 0);
  s.f.Step(2);
  const Vector3 hang = s.pos();
  s.f.Step(30);
  EXPECT_TRUE(s.crawl->crawling());
  EXPECT_TRUE(s.body->isKinematic);
  EXPECT_EQ(s.animator->GetFloat("Forward"), 0);
  EXPECT_LT(Vector3::Distance(s.pos(), hang), 0.01f);
}

TEST(WallCrawling, ARunUpAtAnAngleDoesNotCarryTheHeroOffTheWall) {
  CrawlScene s(30, {-3, 0, -1});
  s.camera->transform().SetEulerAngles({0, 40, 0});  // forward input runs at 40 degrees to the wall
  s.f.Step(15);
  s.Stick(0, 1);
  for (int i = 0; i < 90 && !s.crawl->crawling(); ++i) s.f.Step();
  ASSERT_TRUE(s.crawl->crawling());
  s.f.Step(150);  // 5 s of climbing
  EXPECT_TRUE(s.crawl->crawling());
  EXPECT_NEAR(s.pos().z, kWallFace - 0.3f, 0.05f);
  EXPECT_GT(s.pos().y, 10);
}

TEST(WallCrawling, TheInputDirectionPicksTheWayAlongTheWall) {
  struct Case {
    float h, v;
    Vector3 expected;  // world direction for a hero facing +z into the wall
  };
  // The hero's right while it faces +z is world +x.
  const Case cases[] = {{0, 1, Vector3::up}, {1, 0, Vector3::right}, {-1, 0, Vector3::left}, {0, -1, Vector3::down}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.h << ", " << c.v);
    CrawlScene s(12, {0, 2, 1.8f});
    s.f.Step(20);
    // Climb first so that crawling down has room, then hang until the eased heading has faded.
    s.AttachWithInput(0, 1);
    s.f.Step(40);
    s.Stick(0, 0);
    s.f.Step(90);
    s.Stick(c.h, c.v);
    s.f.Step(20);
    const Vector3 from = s.pos();
    s.f.Step(6);
    const Vector3 d = s.pos() - from;
    EXPECT_NEAR(d.magnitude(), 3.0f * 6 / 30, 0.05f);
    EXPECT_GT(Vector3::Dot(d.normalized(), c.expected), 0.99f) << "moved " << d;
    EXPECT_TRUE(s.crawl->crawling());
  }
}

TEST(WallCrawling, CrawlingPastTheTopEdgeClimbsOntoTheRoof) {
  const float height = 3;
  CrawlScene s(height);
  s.f.Step(15);
  s.AttachWithInput(0, 1);

  // Crawl until the wall ray (along the forward axis from the pivot) no longer finds the wall.
  std::optional<Vector3> leaving;
  for (int i = 0; i < 90 && !leaving; ++i) {
    s.f.Step();
    if (!s.crawl->crawling()) leaving = s.pos();
  }
  ASSERT_TRUE(leaving) << "never left the wall";
  EXPECT_TRUE(s.crawl->attached());  // the exit itself happens in the next frame
  EXPECT_GT(leaving->y, height);

  s.Stick(0, 0);
  s.f.Step();
  ExpectOnFoot(s);
  EXPECT_NEAR(s.pos().y - leaving->y, 0.5f, 0.05f);
  EXPECT_NEAR(s.pos().z - leaving->z, 1.0f, 0.05f);

  s.f.Step(45);  // lands and stands on the roof
  EXPECT_GT(s.pos().z, kWallFace + 0.3f);
  EXPECT_NEAR(s.pos().y, height, 0.1f);
  EXPECT_TRUE(s.animator->GetBool("OnGround"));
  EXPECT_FALSE(s.crawl->crawling());
}

TEST(WallCrawling, JumpDropsOffOneMetreBackAndFallsToTheGround) {
  CrawlScene s;
  s.f.Step(15);
  s.AttachWithInput(0, 1);
  s.f.Step(20);
  s.Stick(0, 0);
  s.f.Step(2);

  const Vector3 onWall = s.pos();
  s.PressJump();
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_FALSE(s.animator->GetBool("isCrawling"));
  EXPECT_TRUE(s.crawl->attached());

  s.f.Step();
  ExpectOnFoot(s);
  EXPECT_NEAR(s.pos().z, onWall.z - 1, 0.05f);
  EXPECT_NEAR(s.pos().y, onWall.y, 0.05f);

  s.f.Step(60);
  EXPECT_NEAR(s.pos().y, 0, 0.1f);
  EXPECT_TRUE(s.animator->GetBool("OnGround"));
  EXPECT_FALSE(s.crawl->crawling());
}

TEST(WallCrawling, AGrappleStartEndsTheCrawlAtOnceAndLeavesThePoseToTheRope) {
  CrawlScene s;
  s.f.Step(15);
  s.AttachWithInput(0, 1);
  s.f.Step(10);
  s.Stick(0, 0);
  s.f.Step();
  // The grapple turns the hero towards its target when the swing starts, then writes "grapple".
  const Quaternion towardsTarget = Quaternion::Euler(-30, 150, 0);
  s.hero->transform().SetRotation(towardsTarget);
  s.animator->SetBool("grapple", true);
  const Vector3 onWall = s.pos();
  s.f.Step();
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_FALSE(s.crawl->attached());
  EXPECT_TRUE(s.body->useGravity);
  EXPECT_TRUE(s.motor->enabled());
  EXPECT_TRUE(s.input->enabled());
  EXPECT_NEAR(s.capsule->center.y, 0.9f, 1e-5f);
  EXPECT_EQ(s.cam->targetOffset, kCamOffset);
  EXPECT_FALSE(s.animator->GetBool("isCrawling"));
  // No exit step and no turn: the rope takes the body from where it hangs.
  EXPECT_LT(Vector3::Distance(s.pos(), onWall), 0.05f);
  EXPECT_EQ(s.hero->transform().rotation(), towardsTarget);
  // While the rope pulls, input against the wall does not attach again.
  s.Stick(0, 1);
  s.f.Step(10);
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_TRUE(s.motor->enabled());
}

TEST(WallCrawling, TheGrappleFiredFromTheWallSwingsTheHeroAwayWithoutTheWallHoldingOn) {
  GrappleHeroScene s({0, 0, 1.8f});
  s.Box("Wall", {0, 6, kWallFace + 2}, {20, 12, 4}, GrappleHeroScene::kImpactLayer);
  s.Box("Across", {0, 10, -22}, {20, 20, 4}, 0);  // a "Default" building behind the hero
  s.f.Step(15);
  s.Stick(0, 1);
  for (int i = 0; i < 60 && !s.crawl->crawling(); ++i) s.f.Step();
  ASSERT_TRUE(s.crawl->crawling());
  s.f.Step(20);
  EXPECT_FALSE(s.gliding->enabled());  // gliding is off on the wall
  s.Stick(0, 0);
  const float y = s.pos().y;
  s.Aim({0, y + 1, 1}, {0, y + 1, -20});  // looking back across the street
  s.Press("Fire1");
  ASSERT_TRUE(s.grapple->isGrappling);
  s.f.Step();
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_FALSE(s.crawl->attached());
  EXPECT_TRUE(s.motor->enabled());
  EXPECT_TRUE(s.gliding->enabled());
  EXPECT_TRUE(s.body->useGravity);
  s.StepUntilSwingDone();
  EXPECT_FALSE(s.crawl->crawling());  // "Default" target: no hand-over
  EXPECT_LT(s.pos().z, -10) << "the swing did not carry the hero across";
  EXPECT_TRUE(GrappleHeroScene::NoHookErrors());
}

TEST(WallCrawling, InputNeverStartsACrawlWhileGlidingGrapplingOrInTheAir) {
  enum class Block { gliding, grappling, airborne };
  for (Block b : {Block::gliding, Block::grappling, Block::airborne}) {
    SCOPED_TRACE(static_cast<int>(b));
    CrawlScene s(12, b == Block::airborne ? Vector3{0, 8, 1.8f} : Vector3{0, 0, 1.8f});
    if (b != Block::airborne) s.f.Step(15);
    s.Stick(0, 1);
    for (int i = 0; i < 10; ++i) {
      if (b == Block::gliding) s.animator->SetBool("isGliding", true);
      if (b == Block::grappling) s.animator->SetBool("grapple", true);
      s.f.Step();
      EXPECT_FALSE(s.crawl->crawling());
    }
    EXPECT_TRUE(s.motor->enabled());
  }
}

TEST(WallCrawling, OnlyTheGrapplesLongRayAttachesInTheAir) {
  CrawlScene s(12, {0, 6, -4});  // 6.5 m in front of the wall, in the air
  s.f.Step();
  s.hero->transform().SetEulerAngles({0, 0, 20});  // a roll the attach attempt clears

  s.crawl->StartCrawling(false);  // the ground-range ray does not reach
  EXPECT_FALSE(s.crawl->crawling());
  EXPECT_NEAR(CrawlScene::Wrapped(s.euler().z), 0, 0.01f);

  s.crawl->StartCrawling(true);  // the grapple's hand-over reaches 100 × further
  EXPECT_TRUE(s.crawl->crawling());
  EXPECT_TRUE(s.crawl->attachPending());
  s.f.Step(8);
  EXPECT_FALSE(s.crawl->attachPending());
  EXPECT_NEAR(s.pos().z, kWallFace - 0.3f, 0.05f);
  EXPECT_FALSE(s.body->useGravity);
  EXPECT_FALSE(s.motor->enabled());
}

}  // namespace
}  // namespace game::test
