// Figures drawn from bone entities.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/SkeletonRenderer.h"

namespace engine::test {
namespace {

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
  Bone(f, "Muzzle", gun, {0, 0, 0.3f});
  FrameCapture img = f.Frame();
  // Hips-spine, spine-neck, neck-head, head sphere, hips-leg, leg-knee, spine-hand.
  EXPECT_EQ(figure->partCount(), 7);
  auto at = [&](Vector3 p) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    return img.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(at({0, 1.15f, 0}), Color::red)) << "the spine";
  EXPECT_TRUE(Near(at({0, 1.8f, 0}), Color::red)) << "the head";
  EXPECT_TRUE(Near(at({0, 0.5f, 0}), Color::black)) << "nothing from the character's origin to the hips";
  // Moving a bone moves the figure in the next frame.
  knee->transform().SetLocalPosition({0.6f, 0, 0});
  img = f.Frame();
  EXPECT_TRUE(Near(at({0.2f, 1, 0}), Color::red));
}

}  // namespace
}  // namespace engine::test
