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

TEST(TransformTest, WritesSharingAStampStillMoveAndStampEveryDescendant) {
  // A chain a > b > c > d, posed in batches that share one stamp (as an animation pose is).
  SceneFixture f;
  Transform* chain[4];
  for (int i = 0; i < 4; ++i) {
    chain[i] = &f.Create(std::string(1, static_cast<char>('a' + i)))->transform();
    if (i > 0) chain[i]->SetParent(chain[i - 1], false);
    chain[i]->SetLocalPosition({0, 1, 0});
  }
  Transform &a = *chain[0], &b = *chain[1], &c = *chain[2], &d = *chain[3];
  ExpectNear(d.position(), {0, 4, 0});
  const uint64_t before = d.changeStamp();

  // Child first, then the root: the root's walk stops where the batch has been, and d moves with both.
  uint64_t stamp = Transform::NewChangeStamp();
  c.SetLocalPosition({1, 1, 0}, stamp);
  a.SetLocalRotation(Quaternion::Euler(0, 0, 90), stamp);  // +Y turns to -X
  ExpectNear(d.position(), {-3, 2, 0});
  EXPECT_EQ(d.changeStamp(), stamp);
  EXPECT_GT(d.changeStamp(), before);

  // A read between two writes of one batch cleans the subtree: the later write must dirty it again.
  stamp = Transform::NewChangeStamp();
  b.SetLocalPosition({0, 2, 0}, stamp);
  ExpectNear(d.position(), {-4, 2, 0});
  a.SetLocalRotation(Quaternion::identity, stamp);
  ExpectNear(d.position(), {1, 5, 0});
  for (Transform* t : chain) EXPECT_EQ(t->changeStamp(), stamp) << t->entity().name;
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
