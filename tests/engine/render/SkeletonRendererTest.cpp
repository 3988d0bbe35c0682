// Figures drawn from bone entities.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/SkeletonRenderer.h"

namespace engine::test {
namespace {

// Builds small skeletons out of named entities and checks how a SkeletonRenderer turns them into
// capsules and spheres. `Bone` parents an entity before setting its local position, so its offsets
// are relative to the parent bone. A figure's part count, triangle count and detail level describe
// the last rendered frame, so tests call `Frame` before reading them. The detail tests move one
// figure nearer or farther and compare these numbers with the thresholds that `DetailAt` applies.
Entity* Bone(RenderFixture& f, const char* name, Entity* parent, Vector3 local) {
  Entity* b = f.Create(name);
  b->transform().SetParent(&parent->transform(), false);
  b->transform().SetLocalPosition(local);
  return b;
}

TEST(SkeletonRenderer, DrawsEveryBoneSegmentAndTheHeadButNotPropsOrTheCharactersOrigin) {
  RenderFixture f;
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 1, -4});
  Entity* hero = f.Create("Hero");
  auto* figure = hero->AddComponent<SkeletonRenderer>();
  figure->sharedMaterial = Material::Create(Color::red);
  figure->sharedMaterial->unlit = true;
  // Offsets add up along the chain: hips at y = 1, spine at 1.3, neck at 1.6 and head at 1.7.
  Entity* hips = Bone(f, "Hips", hero, {0, 1, 0});
  Entity* spine = Bone(f, "Spine", hips, {0, 0.3f, 0});
  Entity* neck = Bone(f, "Neck", spine, {0, 0.3f, 0});
  Bone(f, "Head", neck, {0, 0.1f, 0});
  Entity* leg = Bone(f, "LeftUpperLeg", hips, {-0.1f, 0, 0});
  Entity* knee = Bone(f, "LeftLowerLeg", leg, {0, -0.45f, 0});
  Entity* hand = Bone(f, "RightHand", spine, {0.3f, 0, 0});
  // A gun in the hand draws itself and is no bone.
  Entity* gun = f.MakeShape(PrimitiveType::Cube, Vector3::zero, Color::blue, Vector3::one * 0.1f);
  gun->transform().SetParent(&hand->transform(), false);
  // Sits below the gun, so it must not be counted either, although it is made just like a bone.
  Bone(f, "Muzzle", gun, {0, 0, 0.3f});
  FrameCapture img = f.Frame();
  // Hips-spine, spine-neck, neck-head, head sphere, hips-leg, leg-knee, spine-hand.
  EXPECT_EQ(figure->partCount(), 7);
  // Captures `img` by reference, so after the second `Frame` the same lambda samples the new
  // picture.
  auto at = [&](Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // Halfway between the hips at y = 1 and the spine bone at 1.3.
  EXPECT_TRUE(Near(at({0, 1.15f, 0}), Color::red)) << "the spine";
  // This is 0.1 above the head bone, past the end of the neck segment, so it is the sphere that is
  // hit.
  EXPECT_TRUE(Near(at({0, 1.8f, 0}), Color::red)) << "the head";
  EXPECT_TRUE(Near(at({0, 0.5f, 0}), Color::black)) << "nothing from the character's origin to the hips";
  // Moving a bone moves the figure in the next frame.
  knee->transform().SetLocalPosition({0.6f, 0, 0});
  img = f.Frame();
  // The knee is now at (-0.1 + 0.6, 1, 0) = (0.5, 1, 0), and x = 0.2 is the middle of the segment
  // from the leg bone.
  EXPECT_TRUE(Near(at({0.2f, 1, 0}), Color::red));
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

/// A small figure standing at `at`: spine, head and one hand with three finger bones.
SkeletonRenderer* MakeFigure(RenderFixture& f, Vector3 at) {
  Entity* figure = f.Create("Walker");
  figure->transform().SetPosition(at);
  auto* r = figure->AddComponent<SkeletonRenderer>();
  r->sharedMaterial = Material::Create(Color::green);
  r->sharedMaterial->unlit = true;
  // The hips stand at y = 1 and the neck at 1.5, so the body's middle is at 1.25 above the
  // figure's position.
  Entity* hips = Bone(f, "Hips", figure, {0, 1, 0});
  Entity* neck = Bone(f, "Neck", hips, {0, 0.5f, 0});
  Bone(f, "Head", neck, {0, 0.1f, 0});
  Entity* hand = Bone(f, "RightHand", neck, {0.3f, -0.5f, 0});
  Entity* index = Bone(f, "RightIndexProximal", hand, {0, -0.09f, 0.03f});
  Bone(f, "RightIndexIntermediate", index, {0, -0.04f, 0});
  Bone(f, "RightMiddleProximal", hand, {0, -0.09f, 0});
  Bone(f, "LeftEye", neck, {-0.03f, 0.17f, 0.08f});
  return r;
}

TEST(SkeletonRendererDetail, DistanceChoosesTheLevelAndPastTheDrawDistanceNothing) {
  // `DetailAt` needs only a distance and the renderer's own settings, so no entity, scene or
  // window is set up.
  SkeletonRenderer r;  // the defaults: full within 10 m, very coarse beyond 40 m, drawn up to 120 m
  const struct {
    float distance;
    int level;
  } table[] = {{0, 0}, {9.9f, 0}, {10.1f, 1}, {25, 1}, {39.9f, 1}, {40.1f, 2}, {119, 2}, {121, -1}, {5000, -1}};
  for (const auto& row : table) EXPECT_EQ(r.DetailAt(row.distance), row.level) << row.distance << " m";
  r.drawDistance = 0;  // no limit
  EXPECT_EQ(r.DetailAt(5000), 2);
  // Every level is coarser than the one before, in both meshes.
  for (int l = 1; l < SkeletonRenderer::kLevels; ++l) {
    const auto& a = SkeletonRenderer::kTessellation[static_cast<size_t>(l - 1)];
    const auto& b = SkeletonRenderer::kTessellation[static_cast<size_t>(l)];
    // Compares the lengths of the index lists, first for the capsule used by bones and then for
    // the sphere used by the head.
    EXPECT_LT(Primitives::Round(true, b.capsuleSegments, b.capsuleRings)->triangles().size(),
              Primitives::Round(true, a.capsuleSegments, a.capsuleRings)->triangles().size());
    EXPECT_LT(Primitives::Round(false, b.sphereSegments, b.sphereRings)->triangles().size(),
              Primitives::Round(false, a.sphereSegments, a.sphereRings)->triangles().size());
  }
}

TEST(SkeletonRendererDetail, FartherFiguresDrawFewerTrianglesAndLoseTheFingersButStayVisible) {
  RenderFixture f(true, 320, 180);
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 1.3f, 0});
  SkeletonRenderer* figure = MakeFigure(f, {0, 0, 3});
  struct Seen {
    int level, parts, triangles;
    bool onScreen;
  };
  // Moves the figure, renders, and only then reads its counters. The sampled point is midway
  // between hips and neck.
  auto look = [&](float z) {
    figure->transform().SetPosition({0, 0, z});
    const FrameCapture img = f.Frame();
    const Vector3 s = cam->WorldToScreenPoint({0, 1.25f, z});
    return Seen{figure->lastDetail(), figure->partCount(), figure->triangleCount(),
                Near(img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)), Color::green)};
  };
  // The distances fall into the three bands: under 10, between 10 and 40, and between 40 and 120.
  const Seen nearBy = look(3), mid = look(20), far = look(60);
  EXPECT_EQ(nearBy.level, 0);
  EXPECT_EQ(mid.level, 1);
  EXPECT_EQ(far.level, 2);
  // Close up: hips-neck, neck-head, the head, neck-hand, the three finger bones and the eye.
  EXPECT_EQ(nearBy.parts, 8);
  // Farther: the palm (the middle finger's first bone) stays; the index finger and the eye go.
  EXPECT_EQ(mid.parts, 5);
  // Same parts as at the middle level, so the drop in triangles between the two comes from coarser
  // meshes alone.
  EXPECT_EQ(far.parts, 5);
  EXPECT_GT(nearBy.triangles, mid.triangles);
  EXPECT_GT(mid.triangles, far.triangles);
  EXPECT_TRUE(nearBy.onScreen && mid.onScreen && far.onScreen) << "every level still draws the body";
}

TEST(SkeletonRendererDetail, FiguresBehindTheCameraOrPastTheDrawDistanceAreNotDrawn) {
  RenderFixture f(true, 320, 180);
  ASSERT_TRUE(f.opened);
  f.MakeCamera({0, 1.3f, 0});
  SkeletonRenderer* figure = MakeFigure(f, {0, 0, -5});
  f.Frame();
  EXPECT_EQ(figure->lastDetail(), -1) << "behind the camera";
  EXPECT_EQ(figure->partCount(), 0);
  // The figure is the only thing in the scene, so any triangle counted here would be its own.
  EXPECT_EQ(f.render->stats().triangles, 0);
  EXPECT_FALSE(figure->isVisible());
  // 150 is past the default draw distance of 120, though straight ahead of the camera.
  figure->transform().SetPosition({0, 0, 150});
  FrameCapture img = f.Frame();
  EXPECT_EQ(figure->lastDetail(), -1) << "in view, but past the draw distance";
  EXPECT_EQ(f.render->stats().triangles, 0);
  // Zero removes the limit, and 150 then falls into the band beyond 40.
  figure->drawDistance = 0;
  img = f.Frame();
  EXPECT_EQ(figure->lastDetail(), 2) << "without a draw distance it is drawn, very coarse";
  EXPECT_GT(f.render->stats().triangles, 0);
}

TEST(SkeletonRendererDetail, MapCamerasDrawTheVeryCoarseFigure) {
  RenderFixture f(true, 320, 180);
  ASSERT_TRUE(f.opened);
  Camera* cam = f.MakeCamera({0, 30, 3});
  cam->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  cam->orthographic = true;
  cam->orthographicSize = 3;
  SkeletonRenderer* figure = MakeFigure(f, {0, 0, 3});
  f.Frame();
  // The camera is roughly 30 units above the figure, which by distance alone would give level 1;
  // an orthographic view must take the coarsest level instead.
  EXPECT_EQ(figure->lastDetail(), SkeletonRenderer::kLevels - 1);
}

}  // namespace
}  // namespace engine::test
