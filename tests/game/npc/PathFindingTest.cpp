// The cop cars' route search: the nearest visible way node found by a doubling area search that
// always ends, and the walk outwards along node links and random junction ways that never comes
// back through the way it arrived by, never stalls at a dead end and never leaves the links.

#include <gtest/gtest.h>

#include <set>

#include "PathFindingScene.h"
#include "engine/core/Random.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

// A floor with the hero on it; one per case of a table.
struct Stage {
  Stage() {
    MakeRoad(f, {0, 0, 0}, {400, 1, 400});
    player = f.Create("Player");
    player->tag = "Player";
  }
  /// The player at `at` looking along `yaw`.
  void Stand(Vector3 at, float yaw) { player->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0)); }
  Entity* Node(Vector3 at) {
    Entity* e = f.Create("1");
    e->transform().SetPosition(at);
    e->AddComponent<game::Node>();
    MakeFindable(*e);
    return e;
  }
  Transform* hero() const { return &player->transform(); }

  engine::test::SceneFixture f;
  Entity* player = nullptr;
};

class PathFindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    Random::InitState(11);
  }
};

TEST_F(PathFindingTest, TheSearchDoublesItsRadiusUntilANodeIsInsideAndEndsWithNothingWhenThereIsNone) {
  struct Case {
    float radius;       // nodeDetectionRadius
    bool node;          // a node 25 m from the player
    bool found;
    float lastRadius;   // radius of the last search when found
  } cases[] = {
      {10, true, true, 40},  // 2.5 × the radius: two doublings
      {25.6f, true, true, 25.6f},
      {0, true, true, 32},   // no radius given: starts small and still grows
      {-5, true, true, 32},
      {10, false, false, 0},  // no node collider anywhere: gives up instead of searching for ever
      {0, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << (c.node ? " with" : " without") << " a node");
    engine::test::SceneFixture g;
    MakeRoad(g, {0, 0, 0}, {400, 1, 400});
    Entity* p = g.Create("Player");
    p->transform().SetPositionAndRotation({25, 0, 0}, Quaternion::Euler(0, 270, 0));
    Entity* n = nullptr;
    if (c.node) {
      n = g.Create("1");
      n->AddComponent<game::Node>();
      MakeFindable(*n);
    }
    PathFinding* pf = MakePathFinding(g, c.radius);
    g.Step();
    Transform* got = pf->FindNode(&p->transform());
    EXPECT_EQ(got != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(got, &n->transform());
      EXPECT_FLOAT_EQ(pf->searchRadius(), c.lastRadius);
    } else {
      EXPECT_LE(pf->searchRadius(), PathFinding::kMaxSearchRadius);
      EXPECT_EQ(LogLines(LogLevel::Warning, "no way node"), 1);
      EXPECT_TRUE(pf->GetPathNodes(&p->transform(), true).empty()) << "no node, no route";
    }
  }
}

TEST_F(PathFindingTest, ANodeBehindAWallIsSkippedForAFartherOneInSightAndNoneInSightIsNothing) {
  Stage s;
  s.Stand({0, 0, 0}, 0);  // eye at (0, 1.5, 2)
  Entity* hidden = s.Node({6, 0, 2});
  Entity* seen = s.Node({-12, 0, 2});
  Entity* wall = s.f.Create("Wall");
  wall->transform().SetPosition({3, 2, 2});
  wall->AddComponent<BoxCollider>()->size = {0.5f, 4, 4};
  // A trigger volume in the line (a door handle, a zone) is looked through.
  Entity* zone = s.f.Create("Zone");
  zone->transform().SetPosition({-6, 1, 2});
  auto* zc = zone->AddComponent<BoxCollider>();
  zc->isTrigger = true;
  zc->size = {1, 3, 3};
  PathFinding* pf = MakePathFinding(s.f);
  s.f.Step();
  EXPECT_EQ(pf->FindNode(s.hero()), &seen->transform());

  Entity* wall2 = s.f.Create("Wall2");
  wall2->transform().SetPosition({-3, 2, 2});
  wall2->AddComponent<BoxCollider>()->size = {0.5f, 4, 4};
  s.f.Step();
  EXPECT_EQ(pf->FindNode(s.hero()), nullptr);
  EXPECT_TRUE(pf->GetPathNodes(s.hero(), false).empty());
  (void)hidden;
}

TEST_F(PathFindingTest, APlainPathYieldsItsNodesInWalkingOrderInEitherDirection) {
  Stage s;
  BuiltPath p = MakePath("Path-1", Line({0, 0, 0}, {0, 0, 160}, 16), nullptr, nullptr);  // 11 nodes
  MakeFindable(p);
  Activate({}, {&p});
  s.Stand({6, 0, 80}, 270);  // beside node 6
  PathFinding* pf = MakePathFinding(s.f, 10, 5);
  s.f.Step();
  const std::vector<Ref<Transform>> next = pf->GetPathNodes(s.hero(), true);
  ASSERT_EQ(next.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(next[i].get(), &p.nodes[5 + i]->transform());
  EXPECT_EQ(pf->startNode(), &p.nodes[5]->transform());
  const std::vector<Ref<Transform>> prev = pf->GetPathNodes(s.hero(), false);
  ASSERT_EQ(prev.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(prev[i].get(), &p.nodes[5 - i]->transform());
  // An open path end ends the route there: what was gathered is kept.
  pf->pathLength = 20;
  const std::vector<Ref<Transform>> toEnd = pf->GetPathNodes(s.hero(), true);
  ASSERT_EQ(toEnd.size(), 6u);
  EXPECT_EQ(toEnd.back().get(), p.last());
  EXPECT_EQ(LogLines(LogLevel::Warning, "has no nextNode"), 1);
}

// Paths A (south, towards J), B, C leave junction J; the walk arrives along A.
struct Fork {
  Entity* junction = nullptr;
  WaysControl* control = nullptr;
  BuiltPath a, b, c;
};

Fork MakeFork(int ways) {
  Fork k;
  k.junction = MakeJunction("J", {0, 0, 100});
  MakeFindable(*k.junction);
  k.a = MakePath("A", Line({0, 0, 20}, {0, 0, 90}, 14), nullptr, k.junction);
  k.b = MakePath("B", Line({10, 0, 100}, {80, 0, 100}, 14), k.junction, nullptr);
  k.c = MakePath("C", Line({0, 0, 110}, {0, 0, 180}, 14), k.junction, nullptr);
  MakeFindable(k.a);
  MakeFindable(k.b);
  MakeFindable(k.c);
  k.control = k.junction->GetComponent<WaysControl>();
  k.control->ways = ways;
  k.control->way1 = k.a.last();
  k.control->way2 = k.b.first();
  if (ways >= 3) k.control->way3 = k.c.first();
  Activate({k.junction}, {&k.a, &k.b, &k.c});
  return k;
}

TEST_F(PathFindingTest, AtAJunctionTheWalkNeverLeavesByTheWayItCameAndGoesOnAwayFromTheJunction) {
  for (int ways : {2, 3}) {
    SCOPED_TRACE(testing::Message() << ways << " ways");
    engine::test::SceneFixture g;
    MakeRoad(g, {0, 0, 0}, {400, 1, 400});
    Entity* p = g.Create("Player");
    p->transform().SetPositionAndRotation({6, 0, 62}, Quaternion::Euler(0, 270, 0));  // beside A's node 4
    Fork k = MakeFork(ways);
    PathFinding* pf = MakePathFinding(g, 5, 6);
    g.Step();
    std::set<Transform*> leftBy;
    for (int i = 0; i < 60; ++i) {
      const std::vector<Ref<Transform>> r = pf->GetPathNodes(&p->transform(), true);
      // A4, A5, A6 = way1, J, the chosen way, its next node.
      ASSERT_EQ(r.size(), 6u);
      EXPECT_EQ(r[2].get(), k.a.last());
      EXPECT_EQ(r[3].get(), &k.junction->transform());
      EXPECT_NE(r[4].get(), k.a.last()) << "back through the arrival way";
      leftBy.insert(r[4].get());
      const BuiltPath& out = r[4].get() == k.b.first() ? k.b : k.c;
      EXPECT_EQ(r[5].get(), &out.nodes[1]->transform()) << "onwards, away from the junction";
    }
    EXPECT_EQ(leftBy.size(), static_cast<size_t>(ways - 1)) << "every other way is drawn";
  }
}

TEST_F(PathFindingTest, AJunctionWithNoWayButTheArrivalEndsTheWalkWithTheRouteSoFar) {
  struct Case {
    const char* what;
    int ways;
    bool clearWay2;
    bool way1IsB;  // with one way: the only way leads on
    size_t length;
  } cases[] = {
      {"the only other way unset", 2, true, false, 4},
      {"one way, the arrival", 1, false, false, 4},
      {"one way, leading on", 1, false, true, 6},
      {"more ways than slots", 9, false, false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::test::SceneFixture g;
    MakeRoad(g, {0, 0, 0}, {400, 1, 400});
    Entity* p = g.Create("Player");
    p->transform().SetPositionAndRotation({6, 0, 62}, Quaternion::Euler(0, 270, 0));
    Fork k = MakeFork(3);
    k.control->ways = c.ways;
    if (c.clearWay2) k.control->way2 = nullptr;
    if (c.way1IsB) k.control->way1 = k.b.first();
    PathFinding* pf = MakePathFinding(g, 5, 6);
    g.Step();
    const std::vector<Ref<Transform>> r = pf->GetPathNodes(&p->transform(), true);
    ASSERT_EQ(r.size(), c.length);
    for (const Ref<Transform>& t : r) EXPECT_TRUE(t) << "no unset entry";
    EXPECT_EQ(r[3].get(), &k.junction->transform());
    if (c.length > 4) {
      EXPECT_NE(r[4].get(), k.a.last());
    }
  }
}

TEST_F(PathFindingTest, RoutesThroughABlockOfStreetsFollowLinksOnly) {
  Stage s;
  // Four junctions at the corners of a 100 m block, joined by four two-way paths.
  const Vector3 corner[4] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
  std::vector<Entity*> js;
  for (int i = 0; i < 4; ++i) {
    js.push_back(MakeJunction("J" + std::to_string(i), corner[i]));
    MakeFindable(*js.back());
  }
  std::vector<BuiltPath> paths;
  for (int i = 0; i < 4; ++i) {
    const Vector3 a = corner[i], b = corner[(i + 1) % 4];
    const Vector3 d = (b - a).normalized() * 10.0f;
    paths.push_back(MakePath("P" + std::to_string(i), Line(a + d, b - d, 16), js[i], js[(i + 1) % 4]));
    MakeFindable(paths.back());
  }
  for (int i = 0; i < 4; ++i) {
    auto* w = js[i]->GetComponent<WaysControl>();
    w->ways = 2;
    w->way1 = paths[i].first();
    w->way2 = paths[(i + 3) % 4].last();
  }
  std::vector<BuiltPath*> ps;
  for (BuiltPath& p : paths) ps.push_back(&p);
  Activate(js, ps);
  PathFinding* pf = MakePathFinding(s.f, 10, 20);  // less than once round the block
  s.f.Step();
  for (int i = 0; i < 40; ++i) {
    s.Stand({Random::Range(10.0f, 90.0f), 0, i % 2 ? 6.0f : 94.0f}, i % 2 ? 180.0f : 0.0f);
    s.f.Step();
    const std::vector<Ref<Transform>> r = pf->GetPathNodes(s.hero(), i % 3 == 0);
    ASSERT_GT(r.size(), 10u) << "round the block, not stuck";
    EXPECT_EQ(r.front().get(), pf->startNode());
    for (size_t k = 1; k < r.size(); ++k) EXPECT_TRUE(Linked(r[k - 1].get(), r[k].get())) << "step " << k;
  }
}

}  // namespace
