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

namespace {
// World position composed from the local values down from the root, without any cache (scales
// multiply per axis, as the transform's lossy scale does).
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};
Pose ComposedPose(const Transform& t) {
  if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
  const Pose p = ComposedPose(*t.parent());
  return {p.position + p.rotation * Vector3::Scale(p.scale, t.localPosition()), p.rotation * t.localRotation(),
          Vector3::Scale(p.scale, t.localScale())};
}
Vector3 Composed(const Transform& t) { return ComposedPose(t).position; }
}  // namespace

TEST(TransformTest, CachedWorldPosesFollowEveryKindOfWriteAnywhereOnTheChain) {
  // root > mid > leaf, plus another root to re-parent under. Before each write the leaf (and the
  // mid) are read, so their cached world values are fresh and must be dropped by the write.
  struct Case {
    const char* what;
    bool stamped;  // a consumer such as physics must see it as a change of the leaf
    bool moves;    // the leaf's world position changes
    void (*write)(Transform& root, Transform& mid, Transform& leaf, Transform& other);
  };
  const Case cases[] = {
      {"root moved", true, true, [](Transform& r, Transform&, Transform&, Transform&) { r.SetPosition({3, 0, 1}); }},
      {"root turned locally", true, true,
       [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalRotation(Quaternion::Euler(0, 90, 0)); }},
      {"root scaled", true, true, [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalScale({2, 1, 2}); }},
      {"root written back by the simulation", false, true,
       [](Transform& r, Transform&, Transform&, Transform&) {
         r.SetWorldPoseFromSimulation({-4, 2, 0}, Quaternion::Euler(0, 0, 30));
       }},
      {"mid turned in a shared batch", true, true,
       [](Transform&, Transform& m, Transform&, Transform&) {
         m.SetLocalRotation(Quaternion::Euler(40, 0, 0), Transform::NewChangeStamp());
       }},
      {"mid re-parented keeping its world pose", true, false,
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, true); }},
      {"mid re-parented keeping its local pose", true, true,
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, false); }},
      {"other root moved after the mid went under it", true, true,
       [](Transform&, Transform& m, Transform& l, Transform& o) {
         m.SetParent(&o, false);
         (void)l.position();
         o.SetPosition({0, -7, 0});
       }},
      {"leaf detached", true, false, [](Transform&, Transform&, Transform& l, Transform&) { l.DetachFromParent(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f;
    Transform& root = f.Create("root")->transform();
    Transform& mid = f.Create("mid")->transform();
    Transform& leaf = f.Create("leaf")->transform();
    Transform& other = f.Create("other")->transform();
    root.SetPositionAndRotation({1, 0, 0}, Quaternion::Euler(0, 30, 0));
    other.SetPositionAndRotation({0, 5, 5}, Quaternion::Euler(0, -60, 10));
    other.SetLocalScale({1, 3, 1});
    mid.SetParent(&root, false);
    mid.SetLocalPosition({0, 1, 0});
    leaf.SetParent(&mid, false);
    leaf.SetLocalPosition({0, 0, 2});
    ExpectNear(mid.position(), Composed(mid));
    ExpectNear(leaf.position(), Composed(leaf));
    const Vector3 before = leaf.position();
    const uint64_t stamp = leaf.changeStamp();
    const uint64_t rootTree = root.subtreeStamp(), otherTree = other.subtreeStamp();

    c.write(root, mid, leaf, other);
    // The root of the leaf's tree carries its newest stamp, and the tree it left or was written
    // in shows a change: consumers skip whole trees whose root's subtree stamp held.
    EXPECT_GE(leaf.root()->subtreeStamp(), leaf.changeStamp());
    if (c.stamped) {
      EXPECT_GT(root.subtreeStamp(), rootTree);
    } else {
      EXPECT_EQ(root.subtreeStamp(), rootTree);
      EXPECT_EQ(other.subtreeStamp(), otherTree);
    }
    ExpectNear(leaf.position(), Composed(leaf));
    ExpectNear(mid.position(), Composed(mid));
    ExpectNear(leaf.TransformPoint({0, 0, 1}), Composed(leaf) + leaf.rotation() * Vector3::Scale(leaf.lossyScale(), {0, 0, 1}));
    if (c.stamped) EXPECT_GT(leaf.changeStamp(), stamp);
    else EXPECT_EQ(leaf.changeStamp(), stamp);
    if (c.moves) EXPECT_GT((leaf.position() - before).magnitude(), 0.1f);
    else ExpectNear(leaf.position(), before, 1e-3f);
  }
}

TEST(TransformTest, ABatchStampIssuedBeforeAnotherWriteStillReadsAsANewChange) {
  // A consumer saw the child's stamp after a write of its own; a batch stamp taken before that
  // write then lands on the parent: the child's stamp must still move on.
  SceneFixture f;
  Transform& p = f.Create("p")->transform();
  Transform& c = f.Create("c")->transform();
  c.SetParent(&p, false);
  const uint64_t batch = Transform::NewChangeStamp();
  c.SetLocalPosition({0, 1, 0});
  const uint64_t seen = c.changeStamp();
  p.SetLocalRotation(Quaternion::Euler(0, 0, 90), batch);
  EXPECT_GT(c.changeStamp(), seen);
  EXPECT_GE(p.changeStamp(), batch);
  ExpectNear(c.position(), {-1, 0, 0});
}

TEST(TransformTest, AChildKeptFromADestroyedParentKeepsItsPoseAndFollowsItsNewParent) {
  SceneFixture f;
  Entity* oldParent = f.Create("old");
  Transform& child = f.Create("child")->transform();
  Transform& next = f.Create("next")->transform();
  Ref<Transform> doomedKid = &f.Create("doomedKid")->transform();
  oldParent->transform().SetPosition({10, 0, 0});
  child.SetParent(&oldParent->transform(), false);
  child.SetLocalPosition({0, 0, 1});
  doomedKid->SetParent(&oldParent->transform(), false);
  ExpectNear(child.position(), {10, 0, 1});
  child.SetParent(&next, true);
  f.world.Destroy(oldParent);
  f.Step();
  EXPECT_FALSE(doomedKid) << "the children that stayed go with their parent";
  ExpectNear(child.position(), {10, 0, 1});
  const uint64_t stamp = child.changeStamp();
  next.SetPosition({0, 2, 0});
  ExpectNear(child.position(), {10, 2, 1});
  EXPECT_GT(child.changeStamp(), stamp);
}

TEST(TransformTest, WorldPositionsOfAListMatchReadingEachTransform) {
  // root > p > q > r and root > s, listed parents first, children first, and with a gap.
  SceneFixture f;
  Transform& root = f.Create("root")->transform();
  Transform* t[4];
  for (int i = 0; i < 4; ++i) {
    t[i] = &f.Create(std::string(1, static_cast<char>('p' + i)))->transform();
    t[i]->SetParent(i == 0 || i == 3 ? &root : t[i - 1], false);
    t[i]->SetLocalPosition({0.5f * static_cast<float>(i), 1, 0});
    t[i]->SetLocalRotation(Quaternion::Euler(0, 20.0f * static_cast<float>(i), 10));
  }
  root.SetPositionAndRotation({2, 0, -1}, Quaternion::Euler(0, 45, 0));
  const Transform* orders[][5] = {{t[0], t[1], t[2], t[3], nullptr},
                                  {t[2], t[1], t[0], t[3], nullptr},
                                  {t[0], nullptr, t[2], t[1], t[3]}};
  for (int round = 0; round < 3; ++round) {
    // Between rounds: a write in the middle of the chain, one at the root by the simulation.
    if (round == 1) t[1]->SetLocalRotation(Quaternion::Euler(30, 0, 0), Transform::NewChangeStamp());
    if (round == 2) root.SetWorldPoseFromSimulation({0, 3, 0}, Quaternion::Euler(0, -90, 0));
    for (const auto& order : orders) {
      Vector3 out[5];
      for (Vector3& v : out) v = Vector3{99, 99, 99};
      Transform::WorldPositions(order, 5, out);
      for (int i = 0; i < 5; ++i) {
        if (order[i]) ExpectNear(out[i], Composed(*order[i]));
        else ExpectNear(out[i], {99, 99, 99});
      }
    }
  }
}
