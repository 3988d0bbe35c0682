// Camera maths without a window: conversions, handedness, main-camera lookup, frustum tests.
#include <gtest/gtest.h>

#include <random>

#include "RenderFixture.h"
#include "engine/core/Log.h"
#include "engine/render/GeometryUtility.h"

namespace engine::test {
namespace {

// Removes the part of d that runs along the ray and measures the rest, which needs a unit
// direction. With the origin at zero and direction +Z, the point (3, 4, 10) leaves (3, 4, 0), a
// distance of 5. It measures to the endless line, so a point behind the origin also counts as
// close.
float DistanceToRay(const Ray& r, Vector3 p) {
  const Vector3 d = p - r.origin;
  return (d - r.direction * Vector3::Dot(d, r.direction)).magnitude();
}

struct CameraSetup {
  const char* name;
  Vector3 position;
  Vector3 euler;
  bool orthographic;
  float size;  // orthographic size or field of view
  Rect rect;
};

const CameraSetup kSetups[] = {
    {"perspective", {0, 0, -10}, {0, 0, 0}, false, 60, {0, 0, 1, 1}},
    {"turned narrow perspective", {3, 5, -2}, {20, 135, 10}, false, 35, {0, 0, 1, 1}},
    {"perspective in a corner viewport", {0, 2, 0}, {0, 45, 0}, false, 70, {0.5f, 0.5f, 0.5f, 0.5f}},
    {"orthographic", {0, 20, 0}, {90, 0, 0}, true, 12, {0, 0, 1, 1}},
    {"orthographic with a negative size", {0, 20, 0}, {90, 30, 0}, true, -300, {0, 0, 1, 1}},
};

Camera* BuildCamera(RenderFixture& f, const CameraSetup& s) {
  Camera* c = f.MakeCamera(s.position);
  c->transform().SetEulerAngles(s.euler);
  c->orthographic = s.orthographic;
  // The one size value goes to whichever field the projection uses; the other field keeps its
  // default.
  if (s.orthographic) c->orthographicSize = s.size;
  else c->fieldOfView = s.size;
  c->rect = s.rect;
  return c;
}

TEST(Camera, ScreenPointsAndRaysRoundTripForPerspectiveAndOrthographicCameras) {
  // A fixed seed repeats the same points on each run, so a failure can be reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (const CameraSetup& s : kSetups) {
    SCOPED_TRACE(s.name);
    RenderFixture f(false);
    Camera* cam = BuildCamera(f, s);
    const Transform& t = cam->transform();
    for (int i = 0; i < 50; ++i) {
      // Points spread over the view at 1..80 m in front of the camera.
      const float depth = 1.0f + (u(rng) + 1.0f) * 40.0f;
      // 0.5 ± 0.45 keeps x and y between 0.05 and 0.95 of the viewport. The margin stops rounding
      // from pushing a point over the edge and failing the pixelRect check below.
      const Vector3 p = cam->ViewportToWorldPoint({0.5f + 0.45f * u(rng), 0.5f + 0.45f * u(rng), depth});
      const Vector3 screen = cam->WorldToScreenPoint(p);
      // The z of a screen point is the distance along the camera's forward axis in world units,
      // not a normalised depth, and ScreenToWorldPoint below relies on it to get back to p.
      EXPECT_NEAR(screen.z, depth, 1e-3f * depth);
      const Ray ray = cam->ScreenPointToRay(screen);
      // The tolerance grows with depth and view size, because float error does too: size -300 at
      // depth 10 allows 0.002 * 31 * 10 = 0.62. The fabs is needed for negative sizes.
      EXPECT_LT(DistanceToRay(ray, p), 2e-3f * (1.0f + std::fabs(s.size) / 10.0f) * depth);
      // DistanceToRay would accept a ray pointing backwards, so the direction is checked
      // separately.
      EXPECT_GT(Vector3::Dot(ray.direction, t.forward()), 0.0f);
      // The ray starts on the near plane.
      EXPECT_NEAR(Vector3::Dot(ray.origin - t.position(), t.forward()), cam->nearClipPlane, 1e-3f);
      const Vector3 back = cam->ScreenToWorldPoint(screen);
      EXPECT_LT(Vector3::Distance(back, p), 1e-3f * (1.0f + std::fabs(s.size) / 10.0f) * depth);
      // Inside the camera's rect.
      const Rect px = cam->pixelRect();
      EXPECT_TRUE(px.Contains({screen.x, screen.y})) << screen;
    }
  }
}

TEST(Camera, ScreenAxesFollowTheLeftHandedFrame) {
  RenderFixture f(false);
  Camera* cam = f.MakeCamera(Vector3::zero);
  const float w = static_cast<float>(cam->pixelWidth()), h = static_cast<float>(cam->pixelHeight());
  // Without a window the fixture's screen is 960 by 540, and the pixel numbers and the 960 / 540
  // aspect in the later tests are worked out from that size.
  ASSERT_EQ(w, 960);
  ASSERT_EQ(h, 540);
  const Vector3 right = cam->WorldToScreenPoint({1, 0, 5});
  const Vector3 up = cam->WorldToScreenPoint({0, 1, 5});
  const Vector3 centre = cam->WorldToScreenPoint({0, 0, 5});
  EXPECT_GT(right.x, w / 2);
  EXPECT_NEAR(right.y, h / 2, 0.01f);
  // Screen y grows upwards: a point above the camera's axis gets a larger y, so the origin is at
  // the bottom left.
  EXPECT_GT(up.y, h / 2);
  EXPECT_NEAR(up.x, w / 2, 0.01f);
  EXPECT_NEAR(centre.x, w / 2, 0.01f);
  EXPECT_NEAR(centre.y, h / 2, 0.01f);
  // Yawed 90 degrees the camera looks along +X: world +Z is on its left.
  cam->transform().SetEulerAngles({0, 90, 0});
  EXPECT_LT(cam->WorldToScreenPoint({5, 0, 1}).x, w / 2);
  EXPECT_GT(cam->WorldToScreenPoint({5, 0, -1}).x, w / 2);
  // A 60 degree vertical field of view puts a point at 30 degrees up on the top edge.
  cam->transform().SetEulerAngles({0, 0, 0});
  // At depth 10 the point is tan(30°) * 10 = 5.77 up, exactly half the height of the view there,
  // hence viewport y = 1.
  EXPECT_NEAR(cam->WorldToViewportPoint({0, std::tan(30 * Mathf::Deg2Rad) * 10, 10}).y, 1.0f, 1e-4f);
}

TEST(Camera, NegativeOrthographicSizeTurnsTheViewByHalfATurn) {
  RenderFixture f(false);
  Camera* cam = f.MakeCamera({0, 50, 0});
  cam->transform().SetEulerAngles({90, 0, 0});  // looking down, +Z at the top of the view
  cam->orthographic = true;
  struct Case {
    float size;
    bool xOnRight, zOnTop;
  };
  // A negative size flips both axes together, which is a half turn; a flip of only one would be a
  // mirror image. At size 10 the point one metre along +Z lands at y = 0.5 + 1/20 = 0.55, at size
  // -200 at 0.5 - 1/400 = 0.4975, so the comparison with 0.5 still tells the sides apart.
  for (Case c : {Case{10, true, true}, Case{-10, false, false}, Case{-200, false, false}}) {
    SCOPED_TRACE(c.size);
    cam->orthographicSize = c.size;
    const Vector3 px = cam->WorldToViewportPoint({1, 0, 0});
    const Vector3 pz = cam->WorldToViewportPoint({0, 0, 1});
    EXPECT_EQ(px.x > 0.5f, c.xOnRight);
    EXPECT_EQ(pz.y > 0.5f, c.zOnTop);
    // |size| metres from the centre reach the edge either way.
    EXPECT_NEAR(std::fabs(cam->WorldToViewportPoint({0, 0, std::fabs(c.size)}).y - 0.5f), 0.5f, 1e-4f);
  }
}

TEST(Camera, MainIsTheOldestEnabledCameraTaggedMainCameraOnAnActiveEntity) {
  RenderFixture f(false);
  Log::Clear();
  // Asked twice on purpose: both calls find no camera, yet only one warning may be logged.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::main(), nullptr);
  int warnings = 0;
  for (const LogLine& l : Log::Lines())
    if (l.text.find("MainCamera") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1) << "warned once";

  Camera* untagged = f.MakeCamera(Vector3::zero, false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = f.MakeCamera();
  Camera* second = f.MakeCamera();
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  first->SetEnabled(true);
  first->entity().SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  first->entity().SetActive(true);
  // The first camera wins again as soon as it is active, so age decides and not the order in which
  // cameras were last enabled.
  EXPECT_EQ(Camera::main(), first);
  // Destroy only marks the entity and removal waits for the next Step, so main has to skip marked
  // cameras in the meantime.
  f.world.Destroy(&first->entity());
  EXPECT_EQ(Camera::main(), second) << "a camera marked for destruction no longer counts";
  f.Step();
  EXPECT_EQ(Camera::main(), second);
  // The two left are the untagged camera and second: allCameras does not look at the tag.
  EXPECT_EQ(Camera::allCameras().size(), 2u);
  (void)untagged;
}

TEST(Camera, FrustumTestKeepsBoxesThatTouchTheViewAndDropsTheOthers) {
  RenderFixture f(false);
  Camera* cam = f.MakeCamera(Vector3::zero);
  cam->farClipPlane = 100;
  struct Case {
    const char* what;
    Bounds box;
    bool visible;
  };
  // At depth 10 the 60 degree view reaches 5.77 up and 5.77 * 960 / 540 = 10.26 sideways. The
  // right-edge box is centred exactly on that limit, so half of it is in view, while the box at
  // height 8 is wholly above.
  const Case cases[] = {
      {"ahead", Bounds({0, 0, 10}, Vector3::one), true},
      {"behind", Bounds({0, 0, -10}, Vector3::one), false},
      {"beyond the far plane", Bounds({0, 0, 150}, Vector3::one), false},
      {"straddling the far plane", Bounds({0, 0, 100}, Vector3::one * 4), true},
      {"far off to the right", Bounds({50, 0, 10}, Vector3::one), false},
      {"straddling the right edge", Bounds({10 * 0.5774f * 960 / 540, 0, 10}, Vector3::one), true},
      {"above the top edge", Bounds({0, 8, 10}, Vector3::one), false},
      {"around the camera", Bounds(Vector3::zero, Vector3::one * 10), true},
      {"between camera and near plane", Bounds({0, 0, 0.1f}, Vector3::one * 0.05f), false},
  };
  const auto planes = GeometryUtility::CalculateFrustumPlanes(*cam);
  for (const Case& c : cases) EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, c.box), c.visible) << c.what;

  cam->orthographic = true;
  cam->orthographicSize = -5;
  // The planes are a snapshot of the camera, so they have to be calculated again after the
  // projection changes.
  const auto ortho = GeometryUtility::CalculateFrustumPlanes(*cam);
  // A size of -5 still shows 5 up and down and 8.9 to each side: the box at (4, 4) is in view, the
  // one at height 7 is not. The planes must enclose the same volume whatever the sign.
  EXPECT_TRUE(GeometryUtility::TestPlanesAABB(ortho, Bounds({4, 4, 10}, Vector3::one)));
  EXPECT_FALSE(GeometryUtility::TestPlanesAABB(ortho, Bounds({0, 7, 10}, Vector3::one)));
  EXPECT_FALSE(GeometryUtility::TestPlanesAABB(ortho, Bounds({0, 0, -3}, Vector3::one)));
}

TEST(Camera, PixelRectComesFromTheViewportAndTheTarget) {
  RenderFixture f(false);
  Camera* cam = f.MakeCamera();
  cam->rect = {0.5f, 0.25f, 0.5f, 0.5f};
  // On the 960 by 540 screen: x = 0.5 * 960 = 480, y = 0.25 * 540 = 135, width 480, height 270.
  EXPECT_EQ(cam->pixelRect(), (Rect{480, 135, 480, 270}));
  EXPECT_FLOAT_EQ(cam->aspect(), 480.0f / 270.0f);
  cam->rect = {0.75f, 0, 0.5f, 1};  // clipped to the target
  // The rect runs to 0.75 + 0.5 = 1.25, past the right edge, so only 0.25 * 960 = 240 pixels of
  // width remain.
  EXPECT_EQ(cam->pixelRect(), (Rect{720, 0, 240, 540}));
  cam->rect = {0, 0, 1, 1};
  cam->targetTexture = RenderTexture::Create(256, 128);
  EXPECT_EQ(cam->pixelRect(), (Rect{0, 0, 256, 128}));
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  // Changed while the camera still draws to the texture; once the texture is released, the rect
  // must follow the new screen size and not the one from before.
  Screen::SetResolution(1920, 1080, false);
  cam->targetTexture.reset();
  EXPECT_EQ(cam->pixelRect(), (Rect{0, 0, 1920, 1080}));
}

}  // namespace
}  // namespace engine::test
