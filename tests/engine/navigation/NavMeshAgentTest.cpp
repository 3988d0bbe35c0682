// Agents on a street: reaching a destination in both movement modes, the remaining-distance and
// path-pending semantics, the position switches, avoidance between agents, enable/disable.

#include <gtest/gtest.h>

#include "NavTestScene.h"
#include "engine/core/DetailFocus.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavMeshAgent.h"

namespace engine::test {

/// Stand-in for a character motor driven by root motion: moves its (root) entity every Update
/// by half the agent's desired velocity plus half of its own last velocity (a lagging body), and
/// records whether anything else wrote its transform since its last own move.
class TestMotor : public Component {
 public:
  // Must be set before the first Update, which uses it without a check.
  Ref<NavMeshAgent> agent;
  // Where the last Update left the body; the next Update compares the transform with it.
  Vector3 lastOwn = Vector3::zero;
  Vector3 velocity = Vector3::zero;
  // False until the first Update has run, because lastOwn holds no real position before that.
  bool moved = false;
  // Number of Updates that found the body somewhere other than where the motor had put it.
  int foreignWrites = 0;

 protected:
  void Update() override {
    // The limit is squared: 1e-10 means a shift of more than 1e-5 m counts as a foreign write.
    if (moved && (transform().position() - lastOwn).sqrMagnitude() > 1e-10f) ++foreignWrites;
    Vector3 v = agent->desiredVelocity();
    v.y = 0;
    // For a steady wish of 3.5 m/s the speed goes 1.75, 2.625, 3.06 and so on, so the body trails
    // the wish but approaches it.
    velocity = (velocity + v) * 0.5f;
    transform().SetPosition(transform().position() + velocity * Time::deltaTime());
    // Read back from the transform rather than kept from the sum, so the next comparison sees
    // exactly what was stored.
    lastOwn = transform().position();
    moved = true;
  }
};

/// The pedestrian's chase step as game code writes it: every Update set the destination to the
/// target, then move the body by half the desired velocity while the remaining distance exceeds
/// the stopping distance (a motor driven by root motion; the agent is on a child).
class TestChaser : public Component {
 public:
  Ref<NavMeshAgent> agent;
  Ref<Transform> target;
  bool frozen = false;  // the hit-reaction branch: position updating off, nothing else

 protected:
  void Update() override {
    // Returns before SetDestination and the body's move, so the agent keeps its last destination
    // and a target that moves meanwhile goes unnoticed until the freeze ends.
    if (frozen) {
      agent->updatePosition = false;
      return;
    }
    // Set on each unfrozen frame, so the first one after a freeze switches position updating back
    // on.
    agent->updatePosition = true;
    agent->SetDestination(target->position());
    // Read right after SetDestination, when a path may still be pending. If the remaining distance
    // were 0 in that state, the chaser would stand still.
    Vector3 v = agent->remainingDistance() > agent->stoppingDistance ? agent->desiredVelocity() * 0.5f : Vector3::zero;
    v.y = 0;
    transform().SetPosition(transform().position() + v * Time::deltaTime());
  }
};

namespace {

class NavMeshAgentTest : public NavTest {
 protected:
  /// A 120 x 30 m street with a building in the middle of the way.
  void LongStreet() {
    // Walks along z = 0 from x -25 to 25 have to go round the building; the shorter ones at z 5 or
    // 10 stay clear of it.
    Ground({0, 0, 0}, {120, 1, 30});
    Building({0, 0, 0}, {6, 4, 6});
    ASSERT_TRUE(Build().ok);
  }
  NavMeshAgent* Agent(Vector3 at, const std::string& name = "Walker") {
    Entity* e = f.Create(name);
    // Placed before the component is added, because the agent joins the crowd as soon as it is
    // added, without a frame being stepped.
    e->transform().SetPosition(at);
    return e->AddComponent<NavMeshAgent>();
  }
  /// Steps frames until `done` holds or `seconds` pass; returns the seconds taken (inf if never).
  template <class F>
  float StepUntil(F done, float seconds) {
    // Counts simulated time, not real time. Success on the first frame returns 0 and any success
    // returns less than `seconds`, so callers compare with the limit, which infinity fails.
    for (float t = 0; t < seconds; t += SceneFixture::kFrame) {
      f.Step();
      if (done()) return t;
    }
    return Mathf::Infinity;
  }
};

// One movement mode. `name` ends up in the test's name, so it must be letters and digits without
// spaces. With followBody false the agent moves its own entity; with true a TestMotor moves the
// body and the agent keeps up with it.
struct ModeCase {
  const char* name;
  bool followBody;
};

// Uses WithParamInterface rather than TestWithParam because the fixture already derives from a
// test class, and a second one would clash.
class NavMeshAgentModes : public NavMeshAgentTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NavMeshAgentModes, AgentReachesADestination50MetresAwayAndHoldsWithinStoppingDistance) {
  LongStreet();
  const Vector3 start{-25, 0, 0}, goal{25, 0, 0};
  NavMeshAgent* agent = nullptr;
  TestMotor* motor = nullptr;
  Entity* body = nullptr;
  if (!GetParam().followBody) {
    agent = Agent(start);
    body = &agent->entity();
  } else {
    // The pedestrian layout: motor on the root, agent on a child, the motor moves the body.
    body = f.Create("Pedestrian");
    body->transform().SetPosition(start);
    Entity* child = f.Create("AgentHolder");
    child->transform().SetParent(&body->transform(), false);
    agent = child->AddComponent<NavMeshAgent>();
    agent->followBody = true;
    // Rotation is switched off too, leaving the transform entirely to the motor; foreignWrites
    // verifies this at the end.
    agent->updateRotation = false;
    motor = body->AddComponent<TestMotor>();
    motor->agent = agent;
  }
  agent->stoppingDistance = 0.5f;
  ASSERT_TRUE(agent->SetDestination(goal));
  // While a path is pending the distance may be an estimate or belong to an older path, so arrival
  // counts only once the path is there.
  const float took = StepUntil([&] { return !agent->pathPending() && agent->remainingDistance() <= 0.5f; }, 40);
  ASSERT_LT(took, 40.0f) << "body at " << body->transform().position();
  // 50 / 3.5 is about 14.3 s; a shorter time would mean the agent cut through the building or went
  // too fast.
  EXPECT_GT(took, 50.0f / agent->speed) << "a detour of at least 50 m at 3.5 m/s";
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_LE(agent->remainingDistance(), agent->stoppingDistance);
  // The stopping distance of 0.5 m plus 0.1 m of slack.
  EXPECT_LT((body->transform().position() - goal).magnitude(), 0.6f);

  // It holds there: no drift, no wish to move.
  const Vector3 arrived = body->transform().position();
  f.StepSeconds(2);
  EXPECT_LT((body->transform().position() - arrived).magnitude(), 0.15f);
  EXPECT_LT(agent->desiredVelocity().magnitude(), 0.05f);
  EXPECT_LE(agent->remainingDistance(), agent->stoppingDistance);
  if (motor) {
    EXPECT_EQ(motor->foreignWrites, 0) << "the agent must not move a body that its motor moves";
    EXPECT_LT((agent->nextPosition() - agent->transform().position()).magnitude(), 0.05f)
        << "the agent's simulated position follows the body";
  }
}

// The lambda names each instance after its case instead of its index, so a failure shows the mode
// at once.
INSTANTIATE_TEST_SUITE_P(Modes, NavMeshAgentModes,
                         ::testing::Values(ModeCase{"AgentMovesEntity", false}, ModeCase{"MotorMovesBody", true}),
                         [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

TEST_F(NavMeshAgentTest, ChaserSettingItsDestinationEveryFrameStopsAtTheStoppingDistance) {
  LongStreet();
  Entity* player = f.Create("Player");
  player->transform().SetPosition({25, 0, 10});
  Entity* body = f.Create("Pedestrian");
  body->transform().SetPosition({-25, 0, 10});
  Entity* child = f.Create("Agent");
  child->transform().SetParent(&body->transform(), false);
  auto* agent = child->AddComponent<NavMeshAgent>();
  agent->followBody = true;
  agent->updateRotation = false;
  agent->stoppingDistance = 10;  // gun range
  auto* chaser = body->AddComponent<TestChaser>();
  chaser->agent = agent;
  chaser->target = &player->transform();

  // The body walks at half the desired velocity, at most 1.75 m/s, so the 40 m up to the stopping
  // distance take about 23 s.
  f.StepSeconds(40);
  const float gap = (player->transform().position() - body->transform().position()).magnitude();
  // A smaller gap would mean the body overran its stopping distance; one above the upper bound,
  // that it halted too early.
  EXPECT_GT(gap, 9.0f);
  EXPECT_LT(gap, 10.5f);
  EXPECT_LE(agent->remainingDistance(), 10.0f);

  // The player walks off: the chaser follows and stops again at range.
  player->transform().SetPosition({25, 0, -10});
  // The gap is now about 22 m, which leaves some 12 m to walk, or 7 s at 1.75 m/s.
  f.StepSeconds(20);
  const float gap2 = (player->transform().position() - body->transform().position()).magnitude();
  EXPECT_GT(gap2, 9.0f);
  EXPECT_LT(gap2, 10.5f);

  // A hit reaction freezes it; the agent's simulation may wander off but the body stays, and on
  // resuming the agent starts again from the body.
  chaser->frozen = true;
  player->transform().SetPosition({-20, 0, -10});
  const Vector3 frozenAt = body->transform().position();
  f.StepSeconds(1);
  // Exact equality is meant: nothing at all may write the body while it is frozen.
  EXPECT_EQ(body->transform().position(), frozenAt);
  chaser->frozen = false;
  f.Step(2);
  EXPECT_LT((agent->nextPosition() - agent->transform().position()).magnitude(), 0.2f);
}

TEST_F(NavMeshAgentTest, RemainingDistanceIsZeroWithoutAPathAndAnEstimateWhilePending) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 0});
  f.Step();
  EXPECT_FALSE(agent->pathPending());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  // With no destination set, the agent reports its own position as the destination.
  EXPECT_EQ(agent->destination(), agent->transform().position());

  ASSERT_TRUE(agent->SetDestination({25, 0, 0}));
  // No frame has been stepped since the request, so it cannot have been answered yet.
  EXPECT_TRUE(agent->pathPending());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 50.0f, 0.1f) << "pending with no path yet: the straight line";

  const float t = StepUntil([&] { return !agent->pathPending(); }, 2);
  ASSERT_LT(t, 2.0f);
  NavMeshPath expected;
  // An independent query from where the agent stands now, since it may have moved while waiting,
  // gives the length to compare with.
  ASSERT_TRUE(NavMesh::CalculatePath(agent->transform().position(), {25, 0, 0}, NavMesh::AllAreas, expected));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), expected.length(), 0.5f) << "with a path: along it";
  EXPECT_GT(agent->remainingDistance(), 50.0f - 3.5f) << "the detour makes it longer than what is left in a line";

  // A new destination keeps the current path until the new one replaces it.
  ASSERT_TRUE(agent->SetDestination({25, 0, 5}));
  EXPECT_TRUE(agent->pathPending());
  EXPECT_GE(agent->remainingDistance(), expected.length() - 0.5f);

  agent->ResetPath();
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->pathPending());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  // ResetPath clears the path at once, but the agent still needs time to brake.
  f.StepSeconds(1.5f);
  EXPECT_LT(agent->velocity().magnitude(), 0.05f) << "without a path the agent comes to rest";
}

TEST_F(NavMeshAgentTest, SetDestinationRefusesPointsOffTheMeshAndKeepsTheCurrentOne) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 0});
  ASSERT_TRUE(agent->SetDestination({-10, 0, 5}));
  const Vector3 dest = agent->destination();
  NavMeshHit miss;
  NavMesh::SamplePosition({0, 100, 0}, miss, 1, NavMesh::AllAreas);  // nothing: (inf, inf, inf)
  // The failed sample left infinite coordinates; they must be refused without disturbing the valid
  // destination.
  EXPECT_FALSE(agent->SetDestination(miss.position));
  EXPECT_FALSE(agent->SetDestination({-10, 30, 5})) << "far above the mesh";
  EXPECT_EQ(agent->destination(), dest);

  Entity* off = f.Create("OffMesh");
  off->transform().SetPosition({0, 50, 0});
  NavMeshAgent* floating = off->AddComponent<NavMeshAgent>();
  // At a height of 50 m no mesh is near, so the component exists without a place on the mesh and
  // refuses destinations.
  EXPECT_FALSE(floating->isOnNavMesh());
  EXPECT_FALSE(floating->SetDestination({10, 0, 0}));
  off->transform().SetPosition({10, 0, 10});
  // Moving the transform is not enough by itself; the agent tries the mesh again when a frame
  // runs.
  f.Step();
  EXPECT_TRUE(floating->isOnNavMesh()) << "placed once its entity is near the mesh";
}

TEST_F(NavMeshAgentTest, UpdatePositionOffLeavesTheTransformAndSwitchingBackPutsTheAgentOnIt) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 5});
  // Switched off before the first step, so the agent never writes the transform and the start
  // position can be compared exactly.
  agent->updatePosition = false;
  ASSERT_TRUE(agent->SetDestination({-5, 0, 5}));
  f.StepSeconds(2);
  EXPECT_EQ(agent->transform().position(), (Vector3{-25, 0, 5}));
  // Two seconds at 3.5 m/s allow up to 7 m, of which more than 3 must have been walked.
  EXPECT_GT(agent->nextPosition().x, -22.0f) << "the simulation walks on";

  agent->updatePosition = true;
  f.Step();
  // Had the transform been moved to the simulation instead, it would be beyond x = -22.
  EXPECT_LT(agent->transform().position().x, -24.5f) << "switching back moves the agent, not the transform";
  EXPECT_LT((agent->nextPosition() - agent->transform().position()).magnitude(), 0.2f);
  EXPECT_TRUE(agent->hasPath() || agent->pathPending()) << "the destination is kept";
  // Arrival has to be earned again from the start: 20 m at 3.5 m/s take about 6 s.
  const float t = StepUntil([&] { return !agent->pathPending() && agent->remainingDistance() < 0.05f; }, 15);
  EXPECT_LT(t, 15.0f);
  EXPECT_NEAR(agent->transform().position().x, -5, 0.1f);
}

TEST_F(NavMeshAgentTest, AgentFollowsATransformMovedByOthersAndWarpKeepsTheDestination) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 5});
  ASSERT_TRUE(agent->SetDestination({-5, 0, 5}));
  f.StepSeconds(1);
  agent->transform().SetPosition({-25, 0, -5});  // a teleport by game code
  f.Step();
  // One frame of walking fits into 0.3 m. If the agent wrote its old simulated position back, the
  // transform would be some 10 m off in z.
  EXPECT_LT((agent->transform().position() - Vector3{-25, 0, -5}).magnitude(), 0.3f)
      << "the agent continues from where the transform was put";

  // Warp moves the transform immediately, so the next check needs no step; the walk to x = -5 then
  // proves that the destination was kept.
  ASSERT_TRUE(agent->Warp({10, 0, 10}));
  EXPECT_EQ(agent->transform().position(), (Vector3{10, 0, 10}));
  const float t = StepUntil([&] { return !agent->pathPending() && agent->remainingDistance() < 0.05f; }, 20);
  EXPECT_LT(t, 20.0f);
  EXPECT_NEAR(agent->transform().position().x, -5, 0.1f);
  EXPECT_FALSE(agent->Warp({0, 50, 0})) << "no mesh near";
}

TEST_F(NavMeshAgentTest, UpdateRotationTurnsTheTransformTowardsTheWayItWalks) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 10});
  ASSERT_TRUE(agent->SetDestination({-5, 0, 10}));  // due +X
  f.StepSeconds(2);
  EXPECT_NEAR(agent->transform().eulerAngles().y, 90.0f, 3.0f) << "yaw 90 faces +X in our frame";
  // After two seconds the agent should be close to its full 3.5 m/s.
  EXPECT_GT(agent->velocity().x, 3.0f);
  EXPECT_GT(agent->desiredVelocity().x, 3.0f);

  agent->updateRotation = false;
  // Any turn the agent still applied would show after one step, because its way points to yaw 90
  // and not 0.
  agent->transform().SetRotation(Quaternion::identity);
  f.Step();
  EXPECT_NEAR(agent->transform().eulerAngles().y, 0.0f, 0.01f);
}

TEST_F(NavMeshAgentTest, IsStoppedHoldsTheAgentOnItsPath) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 10});
  ASSERT_TRUE(agent->SetDestination({-5, 0, 10}));
  f.StepSeconds(1);
  agent->isStopped = true;
  // Leaves time to brake before the resting position is recorded.
  f.StepSeconds(1.5f);
  const Vector3 held = agent->transform().position();
  f.StepSeconds(1);
  EXPECT_LT((agent->transform().position() - held).magnitude(), 0.01f);
  EXPECT_TRUE(agent->hasPath());
  agent->isStopped = false;
  // Clearing the flag is enough to go on; no new SetDestination is needed.
  EXPECT_LT(StepUntil([&] { return agent->remainingDistance() < 0.05f; }, 10), 10.0f);
}

TEST_F(NavMeshAgentTest, AgentsWalkingHeadOnAvoidEachOther) {
  Ground({0, 0, 0}, {60, 1, 20});
  ASSERT_TRUE(Build().ok);
  NavMeshAgent* a = Agent({-10, 0, 0}, "A");
  NavMeshAgent* b = Agent({10, 0, 0}, "B");
  ASSERT_TRUE(a->SetDestination({10, 0, 0}));
  ASSERT_TRUE(b->SetDestination({-10, 0, 0}));
  float closest = 1e9f;
  for (int i = 0; i < 30 * 12; ++i) {
    f.Step();
    Vector3 d = a->transform().position() - b->transform().position();
    // Only the horizontal gap counts, as a difference in height would make the two seem further
    // apart.
    d.y = 0;
    // Taken on each frame, because the agents are close only briefly and finish 20 m apart.
    closest = std::min(closest, d.magnitude());
  }
  EXPECT_GT(closest, 0.8f) << "two radii of 0.5 m, at most a little overlap";
  EXPECT_LT((a->transform().position() - Vector3{10, 0, 0}).magnitude(), 0.3f);
  EXPECT_LT((b->transform().position() - Vector3{-10, 0, 0}).magnitude(), 0.3f);
}

TEST_F(NavMeshAgentTest, DisabledAgentLeavesTheCrowdAndComesBackWhenEnabled) {
  LongStreet();
  // The system belongs to the world, so this is the one the agents register with.
  NavigationSystem& sys = f.world.GetOrAddSystem<NavigationSystem>();
  NavMeshAgent* agent = Agent({-25, 0, 5});
  EXPECT_EQ(sys.crowdAgentCount(), 1);
  agent->SetEnabled(false);
  EXPECT_EQ(sys.crowdAgentCount(), 0);
  EXPECT_FALSE(agent->SetDestination({-5, 0, 5}));
  EXPECT_FALSE(agent->isOnNavMesh());
  f.StepSeconds(0.5f);
  EXPECT_EQ(agent->transform().position(), (Vector3{-25, 0, 5}));

  // The agent is back in the crowd without a step, but the destination refused while it was
  // disabled has to be set anew.
  agent->SetEnabled(true);
  EXPECT_EQ(sys.crowdAgentCount(), 1);
  EXPECT_TRUE(agent->SetDestination({-5, 0, 5}));
  f.StepSeconds(1);
  EXPECT_GT(agent->transform().position().x, -24.0f);

  // Deactivating the entity takes the agent out just as disabling the component does.
  agent->entity().SetActive(false);
  EXPECT_EQ(sys.crowdAgentCount(), 0);
  // Reactivated so that the destruction below removes an agent that is in the crowd; otherwise the
  // count would be 0 already.
  agent->entity().SetActive(true);
  f.world.Destroy(&agent->entity());
  f.Step();
  EXPECT_EQ(sys.crowdAgentCount(), 0);
}

TEST_F(NavMeshAgentTest, CrowdGrowsPastItsFirstCapacity) {
  Ground({0, 0, 0}, {100, 1, 100});
  ASSERT_TRUE(Build().ok);
  std::vector<NavMeshAgent*> agents;
  // Thirty to a row and ten rows, 3 m apart: x runs from -45 to 42 and z from -45 to -18, all
  // within the 100 m ground.
  for (int i = 0; i < 300; ++i) agents.push_back(Agent({-45.0f + (i % 30) * 3.0f, 0, -45.0f + (i / 30) * 3.0f}));
  ASSERT_TRUE(agents[0]->SetDestination({40, 0, 40}));
  EXPECT_EQ(f.world.GetOrAddSystem<NavigationSystem>().crowdAgentCount(), 300);
  f.StepSeconds(1);
  for (NavMeshAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(agents[0]->hasPath()) << "destinations survive the regrowth";
}

TEST_F(NavMeshAgentTest, RemainingDistanceAboveAnswersAsTheMeasuredDistanceAlongTheWholeWalk) {
  LongStreet();
  NavMeshAgent* agent = Agent({-25, 0, 0});
  agent->stoppingDistance = 0.5f;
  f.Step();
  // Without a destination the remaining distance is 0: not above 0, but above -1 on the next line.
  EXPECT_FALSE(agent->RemainingDistanceAbove(0)) << "no destination";
  EXPECT_TRUE(agent->RemainingDistanceAbove(-1));
  ASSERT_TRUE(agent->SetDestination({25, 0, 1}));  // around the building: longer than the line
  int frames = 0, nearEnd = 0;
  for (; frames < 30 * 30; ++frames) {
    const float rem = agent->remainingDistance();
    const float line = (agent->destination() - agent->transform().position()).magnitude();
    // The values crowd around the straight-line distance and the exact remaining one, where a
    // wrong comparison would show first. The comparison is strict, so asking for `rem` itself must
    // answer false.
    for (float d : {-1.0f, 0.0f, 0.5f, 5.0f, line - 0.2f, line - 0.06f, line - 0.04f, line, rem - 0.01f, rem, rem + 0.01f})
      ASSERT_EQ(agent->RemainingDistanceAbove(d), rem > d) << "frame " << frames << ", distance " << d << ", remaining " << rem
                                                            << ", pending " << agent->pathPending();
    // Adds 1 for each frame within the last 2 m, so the check after the loop shows that the
    // comparisons covered the arrival as well.
    nearEnd += rem < 2;
    f.Step();
  }
  EXPECT_GT(nearEnd, 10) << "the walk reached the end";
  EXPECT_LT(agent->remainingDistance(), 0.6f);
}

namespace {
// A 60 x 20 m street with its navmesh built, and a detail focus at `focus` (null: none).
NavigationSystem& StreetWithFocus(SceneFixture& f, const Vector3* focus) {
  Entity* g = f.Create("Ground");
  // The slab is 1 m thick, so lowering its centre by half puts the top at y = 0, where the walkers
  // stand.
  g->transform().SetPosition({0, -0.5f, 0});
  auto* src = g->AddComponent<NavMeshSource>();
  src->size = {60, 1, 20};
  src->area = 1;
  NavigationSystem& nav = f.world.GetOrAddSystem<NavigationSystem>();
  // EXPECT because ASSERT returns without a value and cannot be used in a function that returns a
  // reference.
  EXPECT_TRUE(NavMeshBuilder::BuildNow(nav.buildSettings, true).ok);
  if (focus) {
    Entity* e = f.Create("Focus");
    e->transform().SetPosition(*focus);
    e->AddComponent<DetailFocus>();
  }
  // Owned by the fixture's world, so the reference must not outlive `f`.
  return nav;
}
}  // namespace

namespace {
// Record of one run. The tracks hold one position per frame, so equal indices mean the same
// moment, both between the two walkers and between runs. `coarse` is sampled once, during the
// walk.
struct HeadOnRun {
  std::vector<Vector3> a, b;
  bool coarse = false;
};

// Two agents walking head-on along a 60 x 20 m street; `focus` null: no detail focus set.
HeadOnRun RunHeadOn(const Vector3* focus) {
  // A fresh scene for each run, so that runs differ only in the focus.
  SceneFixture f;
  NavigationSystem& nav = StreetWithFocus(f, focus);
  auto agent = [&](Vector3 at, Vector3 to) {
    Entity* e = f.Create("Walker");
    e->transform().SetPosition(at);
    auto* a = e->AddComponent<NavMeshAgent>();
    EXPECT_TRUE(a->SetDestination(to));
    return a;
  };
  // The two start 0.1 m to opposite sides of the centre line, so they do not meet in perfect
  // symmetry.
  NavMeshAgent* a = agent({-10, 0, 0.1f}, {10, 0, 0});
  NavMeshAgent* b = agent({10, 0, -0.1f}, {-10, 0, 0});
  HeadOnRun out;
  for (int i = 0; i < 30 * 12; ++i) {
    f.Step();
    // Asked at the walker's position in that frame, as coarseness depends on the distance to a
    // focus.
    if (i == 100) out.coarse = nav.IsCoarse(a->transform().position());
    out.a.push_back(a->transform().position());
    out.b.push_back(b->transform().position());
  }
  return out;
}
}  // namespace

TEST(NavMeshAgentDetail, AgentsFarFromEveryDetailFocusStillAvoidEachOtherAndNearOnesSteerAsWithoutFoci) {
  TempCacheDir cache;
  const HeadOnRun none = RunHeadOn(nullptr);
  // One focus stands on the street beside the meeting point, the other 300 m away.
  const Vector3 nearFocus{5, 0, 5}, farFocus{0, 0, 300};
  const HeadOnRun near = RunHeadOn(&nearFocus);
  const HeadOnRun far = RunHeadOn(&farFocus);
  EXPECT_FALSE(none.coarse);
  EXPECT_FALSE(near.coarse);
  EXPECT_TRUE(far.coarse);
  // Checked first because the loop indexes both runs with one counter.
  ASSERT_EQ(near.a.size(), none.a.size());
  bool farDiffers = false;
  float closest = 1e9f;
  for (size_t i = 0; i < none.a.size(); ++i) {
    // Exact equality: a nearby focus must not alter the steering at all. ASSERT stops at the first
    // frame that differs, before the later ones follow from it.
    ASSERT_EQ(near.a[i], none.a[i]) << "frame " << i;
    ASSERT_EQ(near.b[i], none.b[i]) << "frame " << i;
    // One differing frame is enough; identical tracks would mean the coarse mode changed nothing.
    farDiffers = farDiffers || !(far.a[i] == none.a[i]);
    Vector3 d = far.a[i] - far.b[i];
    d.y = 0;
    closest = std::min(closest, d.magnitude());
  }
  EXPECT_TRUE(farDiffers) << "the far pair steered with the coarse sampling";
  EXPECT_GT(closest, 0.8f) << "two radii of 0.5 m, at most a little overlap";
  EXPECT_LT((far.a.back() - Vector3{10, 0, 0}).magnitude(), 0.3f);
  EXPECT_LT((far.b.back() - Vector3{-10, 0, 0}).magnitude(), 0.3f);
  // Far agents walk at the same speed: they arrive within a few frames of the full-detail pair.
  auto arrival = [](const std::vector<Vector3>& track, Vector3 goal) {
    for (size_t i = 0; i < track.size(); ++i)
      if ((track[i] - goal).magnitude() < 0.5f) return static_cast<int>(i);
    // -1 cannot pass for an arrival: the full-detail frames must be above 0, and -1 is then
    // further away than a tenth of them.
    return -1;
  };
  const int fullA = arrival(none.a, {10, 0, 0}), farA = arrival(far.a, {10, 0, 0});
  const int fullB = arrival(none.b, {-10, 0, 0}), farB = arrival(far.b, {-10, 0, 0});
  ASSERT_GT(fullA, 0);
  ASSERT_GT(fullB, 0);
  // Integer division: an arrival at frame 175 allows 17 frames either way.
  EXPECT_NEAR(farA, fullA, fullA / 10);
  EXPECT_NEAR(farB, fullB, fullB / 10);
}


namespace {
// Bodies moved by a motor from the desired velocity (the pedestrians' way), crossing a 60 x 20 m
// street in opposite directions; `focus` null: no detail focus.
struct MotorRun {
  std::vector<int> arrival;  // frame each walker came within 0.5 m of its goal (-1: never)
  float closest = 1e9f;      // closest horizontal approach of two walkers
};

// Runs six walkers, three from each end, in a scene of its own and records their arrivals and the
// closest approach of any pair. Each walker is moved by a TestMotor on the same entity, with
// followBody keeping the agent from moving it.
MotorRun RunMotorWalkers(const Vector3* focus) {
  SceneFixture f;
  StreetWithFocus(f, focus);
  std::vector<Entity*> walkers;
  std::vector<Vector3> goals;
  for (int i = 0; i < 6; ++i) {
    // Even walkers start at x = -20 and odd ones at 20, in lanes 1.2 m apart from z = -3 to 3.
    const float side = i % 2 ? 1.0f : -1.0f, lane = -3.0f + 1.2f * static_cast<float>(i);
    Entity* e = f.Create("Walker");
    e->transform().SetPosition({side * 20, 0, lane});
    auto* a = e->AddComponent<NavMeshAgent>();
    a->followBody = true;
    a->updateRotation = false;
    a->speed = 2;
    e->AddComponent<TestMotor>()->agent = a;
    // Both signs flip: walker 0 goes from (-20, -3) to (20, 3) and walker 1 from (20, -1.8) to
    // (-20, 1.8), so the ways cross in the middle of the street.
    goals.push_back({-side * 20, 0, -lane});
    EXPECT_TRUE(a->SetDestination(goals.back()));
    walkers.push_back(e);
  }
  MotorRun out;
  out.arrival.assign(walkers.size(), -1);
  // The crossing is a little over 40 m, at least 20 s at 2 m/s, and the motor's lag and the
  // avoidance add to that.
  for (int frame = 0; frame < 30 * 40; ++frame) {
    f.Step();
    for (size_t i = 0; i < walkers.size(); ++i) {
      const Vector3 p = walkers[i]->transform().position();
      // Only the first time counts; a walker pushed away and back later keeps its earlier frame.
      if (out.arrival[i] < 0 && (p - goals[i]).magnitude() < 0.5f) out.arrival[i] = frame;
      // Starting at i + 1 visits each pair once and never compares a walker with itself.
      for (size_t j = i + 1; j < walkers.size(); ++j) {
        Vector3 d = p - walkers[j]->transform().position();
        d.y = 0;
        out.closest = std::min(out.closest, d.magnitude());
      }
    }
  }
  return out;
}
}  // namespace

TEST(NavMeshAgentDetail, FarWalkersMovedByAMotorArePlannedLessOftenYetCrossAndArriveAsSoonAsNearOnes) {
  TempCacheDir cache;
  const Vector3 farFocus{0, 0, 300};
  // The run without a focus is the full-detail reference for the far one.
  const MotorRun full = RunMotorWalkers(nullptr);
  const MotorRun far = RunMotorWalkers(&farFocus);
  for (size_t i = 0; i < full.arrival.size(); ++i) {
    SCOPED_TRACE(i);
    // Guards the comparison below: a reference of -1 would give a meaningless tolerance.
    ASSERT_GT(full.arrival[i], 0);
    ASSERT_GT(far.arrival[i], 0) << "arrived";
    // As in the head-on test, a tenth of the reference arrival, rounded down, may separate the
    // two.
    EXPECT_NEAR(far.arrival[i], full.arrival[i], full.arrival[i] / 10);
  }
  EXPECT_GT(far.closest, 0.6f) << "kept apart (two radii of 0.5 m, a little overlap at most); full detail " << full.closest;
}
}  // namespace
}  // namespace engine::test
