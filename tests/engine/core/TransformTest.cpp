// Transform hierarchy: world/local conversions, re-parenting, Euler read-back, change stamps.
#include <gtest/gtest.h>

#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(TransformTest, ChildWorldPoseFollowsParentTranslationRotationAndScale) {
  SceneFixture f;
  Transform& p = f.Create("parent")->transform();
  Transform& c = f.Create("child")->transform();
  p.SetPosition({10, 0, 0});
  p.SetRotation(Quaternion::Euler(0, 90, 0));  // forward turns to +X
  p.SetLocalScale({2, 2, 2});
  c.SetParent(&p, false);
  c.SetLocalPosition({0, 0, 1});
  ExpectNear(c.position(), {12, 0, 0});
  ExpectNear(c.forward(), {1, 0, 0});
  ExpectNear(p.TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectNear(p.TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(p.InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  p.Translate({0, 0, 1});  // own forward = world +X
  ExpectNear(p.position(), {11, 0, 0});
  ExpectNear(c.position(), {13, 0, 0});
}

TEST(TransformTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
  SceneFixture f;
  Transform& a = f.Create("a")->transform();
  Transform& b = f.Create("b")->transform();
  Transform& c = f.Create("c")->transform();
  a.SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 45, 0));
  b.SetPositionAndRotation({-5, 0, 0}, Quaternion::Euler(10, 0, 30));
  c.SetPositionAndRotation({4, 4, 4}, Quaternion::Euler(0, 0, 90));
  c.SetParent(&a);
  ExpectNear(c.position(), {4, 4, 4});
  c.SetParent(&b);
  ExpectNear(c.position(), {4, 4, 4});
  EXPECT_TRUE(Quaternion::Angle(c.rotation(), Quaternion::Euler(0, 0, 90)) < 0.01f);
  c.DetachFromParent();
  EXPECT_EQ(c.parent(), nullptr);
  ExpectNear(c.position(), {4, 4, 4});
  c.SetParent(&a, false);
  ExpectNear(c.localPosition(), {4, 4, 4});
  // A parent under its own child is refused.
  a.SetParent(&c);
  EXPECT_EQ(a.parent(), nullptr);
  EXPECT_TRUE(Log::Contains("SetParent refused"));
}

TEST(TransformTest, EulerAnglesReadBackInZeroTo360AndLookAtIncludesPitch) {
  SceneFixture f;
  Transform& t = f.Create()->transform();
  t.SetEulerAngles({-10, -90, 0});
  ExpectNear(t.eulerAngles(), {350, 270, 0}, 1e-3f);
  t.SetPosition({0, 0, 0});
  t.LookAt(Vector3{0, 10, 10});
  EXPECT_NEAR(t.eulerAngles().x, 315, 1e-3) << "looking up is a negative pitch, read back as 315";
  ExpectNear(t.forward(), Vector3{0, 1, 1}.normalized());
}

TEST(TransformTest, ChangeStampsGrowOnWritesToTheTransformOrAnAncestorOnly) {
  SceneFixture f;
  Transform& p = f.Create("p")->transform();
  Transform& c = f.Create("c")->transform();
  c.SetParent(&p);
  const uint64_t before = c.changeStamp();
  p.SetPosition({1, 0, 0});
  EXPECT_GT(c.changeStamp(), before);
  const uint64_t afterParent = c.changeStamp();
  c.SetWorldPoseFromSimulation({2, 0, 0}, Quaternion::identity);
  EXPECT_EQ(c.changeStamp(), afterParent) << "simulation write-back is not a teleport";
  ExpectNear(c.position(), {2, 0, 0});
}

TEST(TransformTest, FindAndChildOrder) {
  SceneFixture f;
  Entity* root = f.Create("Ban");
  for (const char* n : {"zero", "one", "two"}) f.Create(n)->transform().SetParent(&root->transform());
  Transform* one = root->transform().GetChild(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->entity().name, "one");
  f.Create("deep")->transform().SetParent(one);
  EXPECT_EQ(root->transform().Find("one/deep")->entity().name, "deep");
  EXPECT_EQ(root->transform().Find("one/nope"), nullptr);
  one->SetSiblingIndex(0);
  EXPECT_EQ(root->transform().GetChild(0)->entity().name, "one");
}
