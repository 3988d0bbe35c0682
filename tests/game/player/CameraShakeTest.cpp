// The camera shake: it dies away over its duration, falls off with the distance of an
// explosion, is an offset on top of the follow that leaves no drift, stays out of walls, and is
// started by the hero's hits and hard landings (not by a pedestrian's).
#include <gtest/gtest.h>

#include "PlayerTestScene.h"
#include "engine/physics/BoxCollider.h"
#include "game/player/CameraShake.h"
#include "game/vehicles/PlayerCamera.h"

using namespace engine;
using namespace game;
using game::test::PlayerTestScene;

namespace {

constexpr float kFrame = engine::test::SceneFixture::kFrame;

}  // namespace

TEST(CameraShakeTest, AmplitudeFallsWithTheSquareOfTheTimeLeftAndEndsExactlyWhereItStarted) {
  PlayerTestScene s(false);
  auto* shake = s.camera->AddComponent<CameraShake>();
  const Vector3 rest = s.camera->transform().position();
  s.f.Step();
  shake->Shake(0.2f, 0.6f);
  EXPECT_FLOAT_EQ(shake->CurrentAmplitude(), 0.2f);
  float largest = 0;
  for (int frame = 1; frame <= 18; ++frame) {  // 0.6 s
    s.f.Step();
    const float left = 0.6f - frame * kFrame;
    const float k = std::max(left, 0.0f) / 0.6f;
    ASSERT_NEAR(shake->CurrentAmplitude(), 0.2f * k * k, 1e-4f) << frame;
    const float off = (s.camera->transform().position() - rest).magnitude();
    EXPECT_LE(off, 0.2f * k * k * 1.0001f + 1e-5f) << "never beyond the amplitude, frame " << frame;
    largest = std::max(largest, off);
  }
  EXPECT_GT(largest, 0.05f) << "it did shake";
  s.f.Step(3);
  EXPECT_EQ(shake->CurrentAmplitude(), 0);
  EXPECT_LT((s.camera->transform().position() - rest).magnitude(), 1e-5f) << "no drift left behind";

  // A weaker shake does not cut a strong one short; a stronger one takes over.
  shake->Shake(0.3f, 1);
  shake->Shake(0.1f, 5);
  EXPECT_FLOAT_EQ(shake->CurrentAmplitude(), 0.3f);
  shake->Shake(0.5f, 0.2f);
  EXPECT_FLOAT_EQ(shake->CurrentAmplitude(), 0.5f);
}

TEST(CameraShakeTest, ExplosionsShakeLessWithDistanceAndNotAtAllBeyondTheRadius) {
  struct Case {
    float distance, radius, factor;
  };
  for (const Case c : {Case{0, 40, 1}, Case{10, 40, 0.5625f}, Case{20, 40, 0.25f}, Case{39, 40, 0.000625f},
                       Case{40, 40, 0}, Case{300, 40, 0}, Case{5, 0, 0}, Case{5, -3, 0}}) {
    EXPECT_NEAR(CameraShake::DistanceFactor(c.distance, c.radius), c.factor, 1e-6f)
        << c.distance << " m, radius " << c.radius;
  }
  PlayerTestScene s(false);
  auto* shake = s.camera->AddComponent<CameraShake>();
  const Vector3 cam = s.camera->transform().position();
  float previous = 1e9f;
  for (const float d : {2.0f, 10.0f, 25.0f, 44.0f}) {
    s.f.StepSeconds(2);  // the last shake is over
    CameraShake::Explosion(cam + Vector3{d, 0, 0});
    const float a = shake->CurrentAmplitude();
    EXPECT_NEAR(a, shake->explosionAmplitude * CameraShake::DistanceFactor(d, shake->explosionRadius), 1e-5f);
    EXPECT_LT(a, previous) << d << " m";
    previous = a;
  }
  s.f.StepSeconds(2);
  CameraShake::Explosion(cam + Vector3{0, 0, shake->explosionRadius + 1});
  EXPECT_EQ(shake->CurrentAmplitude(), 0);
}

TEST(CameraShakeTest, TheOffsetRidesOnTheFollowCameraWithoutFeedingBackAndKeepsOutOfWalls) {
  PlayerTestScene s(false, ControlMode::simple);
  Entity* target = s.f.Create("Target");
  auto* follow = s.camera->AddComponent<PlayerCamera>();
  follow->target = &target->transform();
  follow->cameraDistance = 3;
  s.f.StepSeconds(3);  // settled behind the target
  const Vector3 settled = s.camera->transform().position();

  // A wall 0.2 m to the camera's right: the shake may not push the camera into or through it.
  const Vector3 right = s.camera->transform().right();
  Entity* wall = s.f.Create("Wall");
  wall->transform().SetPosition(settled + right * 1.2f);
  wall->transform().SetRotation(s.camera->transform().rotation());
  wall->AddComponent<BoxCollider>()->size = {2, 10, 10};  // its near face 0.2 m away

  auto* shake = s.camera->AddComponent<CameraShake>();
  shake->maxOffset = 0.35f;
  for (int i = 0; i < 30; ++i) {
    if (i % 10 == 0) shake->Shake(0.35f, 0.5f);
    s.f.Step();
    const Vector3 off = s.camera->transform().position() - settled;
    EXPECT_LE(off.magnitude(), 0.35f + 1e-4f) << i;
    EXPECT_LE(Vector3::Dot(off, right), 0.2f - 0.1f + 1e-3f) << "into the wall at frame " << i;
    // It moves the camera, never turns it (the chase camera smooths from the camera's own angles).
    EXPECT_LT(Quaternion::Angle(s.camera->transform().rotation(), wall->transform().rotation()), 0.01f);
  }
  s.f.StepSeconds(1);
  EXPECT_LT((s.camera->transform().position() - settled).magnitude(), 1e-3f);
}

TEST(CameraShakeTest, TheHerosHitsAndHardLandingsShakeTheMainCameraAPedestriansLandingDoesNot) {
  PlayerTestScene s;
  auto* shake = s.camera->AddComponent<CameraShake>();
  s.f.StepSeconds(1);  // the hero stands
  ASSERT_EQ(shake->CurrentAmplitude(), 0) << "standing up is no hard landing";

  s.health->GetDamage(20, nullptr);
  EXPECT_NEAR(shake->CurrentAmplitude(), shake->hitAmplitude, 1e-5f);
  s.f.StepSeconds(1);
  s.health->GetDamage(5, nullptr);
  EXPECT_NEAR(shake->CurrentAmplitude(), shake->hitAmplitude * 0.25f, 1e-5f) << "a light hit shakes less";
  s.f.StepSeconds(1);

  struct Case {
    const char* tag;
    float height;
    bool shakes;
  };
  for (const Case c : {Case{"Player", 1.0f, false}, Case{"Player", 20.0f, true}, Case{"Untagged", 20.0f, false}}) {
    SCOPED_TRACE(std::string(c.tag) + " from " + std::to_string(c.height) + " m");
    s.hero->tag = c.tag;
    s.hero->transform().SetPosition({0, c.height, 0});
    s.hero->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero);
    float largest = 0;
    for (int i = 0; i < 150; ++i) {
      s.f.Step();
      largest = std::max(largest, shake->CurrentAmplitude());
    }
    if (c.shakes) EXPECT_GT(largest, shake->landingAmplitude * 0.9f);
    else EXPECT_EQ(largest, 0);
  }
}
