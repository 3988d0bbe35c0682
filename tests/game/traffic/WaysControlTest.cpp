// The way network's run-time data: lane rules from junctions to whole paths, link errors at
// creation, the light cycle of a junction (and its freeze far from the player), and the lamps.
#include <gtest/gtest.h>

#include "WayNetworkBuilder.h"
#include "engine/core/Log.h"
#include "game/traffic/TrafficLight.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;
using namespace game::test;

namespace {

struct Crossing {
  Entity* junction = nullptr;
  WaysControl* control = nullptr;
  BuiltPath in, out;
  Entity* player = nullptr;
};

// A junction at the origin with two ways: the end of a path arriving from the south (way 1)
// and the start of a path leaving to the north (way 2).
Crossing MakeCrossing(engine::test::SceneFixture& f, int way1Mode, int way2Mode, bool lights) {
  Crossing c;
  c.player = f.Create("Player");
  c.player->tag = "Player";
  c.player->transform().SetPosition({30, 0, 0});
  c.junction = MakeJunction("Junction", {0, 0, 0});
  c.in = MakePath("Path-1", Line({0, 0, -100}, {0, 0, -10}, 20), nullptr, c.junction);
  c.out = MakePath("Path-2", Line({0, 0, 10}, {0, 0, 100}, 20), c.junction, nullptr);
  c.control = c.junction->GetComponent<WaysControl>();
  c.control->ways = 2;
  c.control->way1 = c.in.last();
  c.control->way2 = c.out.first();
  c.control->way1Mode = way1Mode;
  c.control->way2Mode = way2Mode;
  if (lights) {
    c.control->TCActive = true;
    c.control->trafficNumbers = {1, 2};
    c.control->TrafficWays = 2;
    c.control->TrafficTime = 10;
  }
  Activate({c.junction}, {&c.in, &c.out});
  return c;
}

TEST(WayNetwork, AJunctionsWayModeBecomesTheLaneRuleOfTheWholePath) {
  engine::test::SceneFixture f;
  // way2Mode 1 makes the path starting at way 2 two-way; way 1 (mode 0) one-way ("OnWay"). The
  // arriving path takes the mode of its first node, which no junction set: it keeps its own.
  Crossing c = MakeCrossing(f, 0, 1, false);
  for (Entity* n : c.in.nodes) n->GetComponent<Node>()->mode = "OneWay";
  f.Step();
  for (size_t i = 0; i < c.out.nodes.size(); ++i) EXPECT_EQ(c.out.node(i)->mode, "TwoWay") << i;
  EXPECT_EQ(c.in.node(c.in.nodes.size() - 1)->mode, "OneWay") << "the path's first node decides";
  EXPECT_EQ(c.in.node(c.in.nodes.size() - 1)->nodeState, "NextPoint") << "its next node is the junction";
  EXPECT_EQ(c.in.node(0)->nodeState, "PreviousPoint");
}

TEST(WayNetwork, MissingLinksAreReportedOnceAtCreationAndTheNodeStays) {
  engine::test::SceneFixture f;
  BuiltPath p = MakePath("Path-9", Line({0, 0, 0}, {0, 0, 40}, 20), nullptr, nullptr);
  Activate({}, {&p});
  f.Step(10);
  int prev = 0, next = 0;
  for (const LogLine& l : Log::Lines()) {
    prev += l.text == "previousNode is missing on : Path-9 Node 1";
    next += l.text == "NextNode is missing on : Path-9 Node 3";
  }
  EXPECT_EQ(prev, 1);
  EXPECT_EQ(next, 1);
  EXPECT_TRUE(p.nodes[0]->activeInHierarchy());
}

TEST(WayNetwork, LightsRunGreenForTheirPhaseTimeThenThreeSecondsOfAmberThenTheNextPhase) {
  engine::test::SceneFixture f;
  Crossing c = MakeCrossing(f, 1, 1, true);
  Node* way1 = c.in.node(c.in.nodes.size() - 1);
  Node* way2 = c.out.node(0);
  struct Expect {
    float t;
    TrafficMode w1, w2;
  };
  const Expect table[] = {{0.1f, TrafficMode::Go, TrafficMode::Stop},   {9.9f, TrafficMode::Go, TrafficMode::Stop},
                          {10.2f, TrafficMode::Wait, TrafficMode::Wait}, {12.8f, TrafficMode::Wait, TrafficMode::Wait},
                          {13.2f, TrafficMode::Stop, TrafficMode::Go},   {22.9f, TrafficMode::Stop, TrafficMode::Go},
                          {23.2f, TrafficMode::Wait, TrafficMode::Wait}, {26.2f, TrafficMode::Go, TrafficMode::Stop}};
  float now = 0;
  for (const Expect& e : table) {
    while (now < e.t) {
      f.Step();
      now += engine::test::SceneFixture::kFrame;
    }
    EXPECT_EQ(way1->trafficMode, e.w1) << "t=" << e.t;
    EXPECT_EQ(way2->trafficMode, e.w2) << "t=" << e.t;
  }
  EXPECT_TRUE(way1->trafficNode);
  EXPECT_FALSE(c.in.node(0)->trafficNode) << "only junction ways are light nodes";
}

TEST(WayNetwork, FarFromThePlayerTheCycleFreezesAndTheLampsGoDark) {
  engine::test::SceneFixture f;
  Crossing c = MakeCrossing(f, 1, 1, true);
  // A pole showing way 1 with its three lamps.
  Entity* pole = f.Create("TrafficLight 1");
  Entity* lamps[3];
  for (int k = 0; k < 3; ++k) lamps[k] = f.Create(k == 0 ? "Red" : k == 1 ? "Yellow" : "Green");
  auto* light = pole->AddComponent<TrafficLight>();
  light->currentNode = c.in.last();
  light->redLight = lamps[0];
  light->yellowLight = lamps[1];
  light->greenLight = lamps[2];
  f.Step();
  EXPECT_FALSE(lamps[0]->activeSelf());
  EXPECT_FALSE(lamps[1]->activeSelf());
  EXPECT_TRUE(lamps[2]->activeSelf()) << "way 1 starts green";
  f.StepSeconds(11);
  EXPECT_TRUE(lamps[1]->activeSelf()) << "amber";
  EXPECT_FALSE(lamps[2]->activeSelf());

  // 301 m from the junction (the lamp's node is 10 m nearer): the cycle stops where it is and
  // the lamp, beyond 200 m, shows nothing.
  c.player->transform().SetPosition({0, 0, 301});
  const float timer = c.control->TrafficWaitTimer;
  const int phase = c.control->TrafficNumber;
  f.StepSeconds(30);
  EXPECT_EQ(c.control->TrafficWaitTimer, timer);
  EXPECT_EQ(c.control->TrafficNumber, phase);
  for (Entity* l : lamps) EXPECT_FALSE(l->activeSelf());
  // At 200 m from the lamp's node it is lit again; at 201 m it is dark.
  c.player->transform().SetPosition({0, 0, 190});
  f.Step();
  EXPECT_TRUE(lamps[1]->activeSelf());
  c.player->transform().SetPosition({0, 0, 191.5f});
  f.Step();
  EXPECT_FALSE(lamps[1]->activeSelf());
}

TEST(WayNetwork, ALongLabelListNeverReachesPastTheFourWays) {
  engine::test::SceneFixture f;
  Crossing c = MakeCrossing(f, 1, 1, true);
  c.control->trafficMode = {"a", "b", "c", "d", "e", "f", "g"};
  c.control->trafficNumbers = {0x7F, 0};
  c.control->TrafficController();
  EXPECT_EQ(c.in.node(c.in.nodes.size() - 1)->trafficMode, TrafficMode::Go);
  EXPECT_EQ(c.out.node(0)->trafficMode, TrafficMode::Go);
}

TEST(WayNetwork, AWayNodeNameThatIsNoNumberReadsAsTheFirstNodeWithOneWarning) {
  engine::test::SceneFixture f;
  BuiltPath p = MakePath("Path-3", Line({0, 0, 0}, {0, 0, 20}, 20), nullptr, nullptr);
  p.nodes[1]->name = "end";
  Activate({}, {&p});
  EXPECT_EQ(p.node(0)->PathIndex(), 1);
  EXPECT_EQ(p.node(1)->PathIndex(), 1);
  EXPECT_EQ(p.node(1)->PathIndex(), 1);
  int warnings = 0;
  for (const LogLine& l : Log::Lines()) warnings += l.text.find("way node 'end'") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
