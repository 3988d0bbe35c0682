// Contacts and triggers: enter / stay / exit, who receives them, the data they carry, and
// callbacks that destroy, deactivate or change velocities while the events are delivered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PhysicsScene.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"

using namespace engine;
using namespace engine::test;

namespace {

// Tests here build a small scene on a fresh SceneFixture, let Probe components record what they
// receive while the simulation steps, and then compare the counters and log with the expected
// deliveries. Enter callbacks end in Probe::Act, where flags chosen by the test destroy,
// deactivate, stop or reload from inside the delivery itself. Counts that must outlive a probe are
// kept elsewhere: reloads in this global, trigger enters behind triggerEnterSink.
int g_reloads = 0;

// Counts what it receives.
class Probe : public Component {
 public:
  int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  std::vector<std::string> log;
  // A copy taken at the latest enter, so a test can read it after stepping; the pointers in it
  // still refer to scene objects and are usable only while those exist.
  Collision lastEnter;
  Collider* lastTriggerOther = nullptr;
  // Actions run on the first collision or trigger enter.
  bool destroyOtherOnEnter = false;
  bool deactivateSelfOnEnter = false;
  bool stopOnEnter = false;
  bool reloadOnEnter = false;
  int* triggerEnterSink = nullptr;  // counts trigger enters outside the probe (it may be destroyed)

  // Only this flag is registered, because Drop.json sets it by name; the tests set the other flags
  // directly.
  static void Reflect(TypeBuilder<Probe>& t) { t.field("reloadOnEnter", &Probe::reloadOnEnter); }

 protected:
  // Counts, copy and log entry are written before Act runs, since Act may change or remove the
  // objects they are read from.
  void OnCollisionEnter(const Collision& c) override {
    ++collisionEnter;
    lastEnter = c;
    log.push_back("enter:" + c.collider->entity().name);
    Act(c.entity);
  }
  void OnCollisionStay(const Collision& c) override { ++collisionStay; }
  void OnCollisionExit(const Collision& c) override {
    ++collisionExit;
    log.push_back("exit:" + c.collider->entity().name);
  }
  void OnTriggerEnter(Collider& other) override {
    ++triggerEnter;
    if (triggerEnterSink) ++*triggerEnterSink;
    lastTriggerOther = &other;
    log.push_back("tenter:" + other.entity().name);
    Act(&other.entity());
  }
  void OnTriggerStay(Collider& other) override { ++triggerStay; }
  void OnTriggerExit(Collider& other) override {
    ++triggerExit;
    log.push_back("texit:" + other.entity().name);
  }

 private:
  // The flags are independent and checked in this order, so several can act on one enter. It runs
  // while events are still being delivered, which is the situation the later tests examine.
  void Act(Entity* other) {
    if (destroyOtherOnEnter && other) World::Current().Destroy(other);
    if (deactivateSelfOnEnter) entity().SetActive(false);
    if (stopOnEnter)
      if (auto* rb = GetComponent<Rigidbody>()) rb->SetVelocity(Vector3::zero);
    if (reloadOnEnter) {
      // Counted outside the probe because a reload replaces it with a new one whose own counters
      // start at zero.
      ++g_reloads;
      World::Current().scenes().LoadScene(World::Current().activeScene().name());
    }
  }
};

// A trigger volume 2 m deep around z = 10, and a floating ball flying through it along z.
struct TriggerScene {
  BoxCollider* volume = nullptr;
  Probe* volumeProbe = nullptr;
  Rigidbody* ball = nullptr;
  Probe* ballProbe = nullptr;
};
// The zone spans z = 9 to 11 and the ball is 0.5 m wide, so they overlap while its centre is
// between 8.75 and 11.25. At 5 m/s that is from 1.75 s to 2.25 s. A speed of 0 leaves the ball at
// the origin for the test to place.
TriggerScene MakeTriggerScene(SceneFixture& f, float speed) {
  TriggerScene s;
  s.volume = MakeStaticBox(f, "Zone", {0, 0, 10}, {4, 4, 2});
  s.volume->isTrigger = true;
  s.volumeProbe = s.volume->entity().AddComponent<Probe>();
  s.ball = MakeBody(f, "Ball", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  // With gravity the ball would drop about 15 m in the 1.75 s before it reaches the zone, and miss
  // it.
  s.ball->useGravity = false;
  s.ball->SetVelocity({0, 0, speed});
  s.ballProbe = s.ball->entity().AddComponent<Probe>();
  return s;
}
}  // namespace

TEST(Contact, TriggerEnterStayExitArriveOnceEachOnBothSides) {
  SceneFixture f;
  TriggerScene s = MakeTriggerScene(f, 5.0f);
  f.StepSeconds(4);
  // 2.5 m of overlap (volume depth + ball size) at 5 m/s = 0.5 s = 25 steps touching.
  for (Probe* p : {s.volumeProbe, s.ballProbe}) {
    EXPECT_EQ(p->triggerEnter, 1);
    EXPECT_EQ(p->triggerExit, 1);
    // The first touching step reports the enter, which leaves 24 of the 25 for stay; the margin
    // covers where the steps fall relative to the zone's faces.
    EXPECT_NEAR(p->triggerStay, 24, 2);
    EXPECT_EQ(p->collisionEnter, 0);
  }
  EXPECT_EQ(s.volumeProbe->log, (std::vector<std::string>{"tenter:Ball", "texit:Ball"}));
  EXPECT_EQ(s.ballProbe->log, (std::vector<std::string>{"tenter:Zone", "texit:Zone"}));
  EXPECT_NEAR(s.ball->velocity().z, 5.0f, 1e-4f);  // triggers do not push
}

TEST(Contact, TriggersNeedABodyOnOneSide) {
  SceneFixture f;
  auto* zone = MakeStaticBox(f, "Zone", {0, 0, 0}, {4, 4, 4});
  zone->isTrigger = true;
  Probe* probe = zone->entity().AddComponent<Probe>();
  MakeStaticBox(f, "Wall", {0, 0, 0}, {1, 1, 1});  // static inside a static trigger: nothing
  f.StepSeconds(0.2f);
  EXPECT_EQ(probe->triggerEnter, 0);
  Rigidbody* hero = MakeBody(f, "Hero", {0, 0, 1});
  hero->isKinematic = true;  // a kinematic body counts
  f.StepSeconds(0.2f);
  EXPECT_EQ(probe->triggerEnter, 1);
  // 0.2 s is 10 steps of 0.02 s: one enter and at most nine stays.
  EXPECT_GT(probe->triggerStay, 5);
}

TEST(Contact, ContactCarriesTheImpactVelocityPointAndNormal) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* box = MakeBody(f, "Box", {0, 5.5f, 0});  // falls 5 m
  Probe* probe = box->entity().AddComponent<Probe>();
  f.StepSeconds(2);
  ASSERT_EQ(probe->collisionEnter, 1);
  const Collision& c = probe->lastEnter;
  EXPECT_EQ(c.collider->entity().name, "Ground");
  // The ground has no Rigidbody, so the collision's transform is that of the collider itself; for
  // a collider under a body it is the body's.
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.transform, &c.collider->transform());
  // v = sqrt(2gh), here about 9.9 m/s; the 5% margin allows for gravity being applied in discrete
  // steps.
  const float impact = std::sqrt(2 * 9.81f * 5.0f);
  EXPECT_NEAR(c.relativeVelocity.magnitude(), impact, impact * 0.05f);
  EXPECT_GT(c.relativeVelocity.y, 0.0f);  // the ground comes up at the falling box
  ASSERT_GE(c.contactCount(), 1);
  EXPECT_NEAR(c.GetContact(0).point.y, 0.0f, 0.05f);
  EXPECT_TRUE(c.GetContact(0).normal == Vector3::up);  // from the ground towards the box
  EXPECT_GT(c.impulse.y, 0.0f);
  EXPECT_GT(probe->collisionStay, 10);
  EXPECT_EQ(probe->collisionExit, 0);
}

TEST(Contact, ChildColliderContactsReachTheBodysEntityToo) {
  SceneFixture f;
  MakeGround(f);
  TestCar car = MakeCar(f, {0, 1.5f, 0});
  for (auto* w : car.wheels) w->SetEnabled(false);  // let the shell hit the ground
  Probe* rootProbe = car.body->entity().AddComponent<Probe>();
  // The address is taken only once Find has returned something, and the assertion below ends the
  // test before a null shell is used.
  Entity* shell = car.body->transform().Find("Shell") ? &car.body->transform().Find("Shell")->entity() : nullptr;
  ASSERT_NE(shell, nullptr);
  Probe* shellProbe = shell->AddComponent<Probe>();
  Probe* groundProbe = World::Current().Find("Ground")->AddComponent<Probe>();
  f.StepSeconds(2);
  EXPECT_EQ(rootProbe->collisionEnter, 1);
  EXPECT_EQ(shellProbe->collisionEnter, 1);
  EXPECT_EQ(groundProbe->collisionEnter, 1);
  // The root receives the event for its child's collider, so thisCollider is what tells it which
  // part was hit.
  EXPECT_EQ(rootProbe->lastEnter.GetContact(0).thisCollider->entity().name, "Shell");
  EXPECT_EQ(groundProbe->lastEnter.collider->entity().name, "Shell");
  EXPECT_EQ(groundProbe->lastEnter.rigidbody, car.body);
  EXPECT_EQ(groundProbe->lastEnter.transform, &car.body->transform());  // the body's transform
}

TEST(Contact, KinematicAndStaticBodiesDoNotReportContacts) {
  SceneFixture f;
  MakeGround(f);
  // The box's underside starts 0.1 m below the ground's surface, so the missing enter comes from
  // the body being kinematic and not from a gap.
  Rigidbody* k = MakeBody(f, "K", {0, 0.4f, 0});
  k->isKinematic = true;
  Probe* probe = k->entity().AddComponent<Probe>();
  f.StepSeconds(0.5f);
  EXPECT_EQ(probe->collisionEnter, 0);
  k->isKinematic = false;  // dynamic now: it rests on the ground and touches it
  f.StepSeconds(0.5f);
  EXPECT_EQ(probe->collisionEnter, 1);
  EXPECT_NEAR(k->position().y, 0.5f, 0.03f);
}

TEST(Contact, ExitArrivesWhenTheBodiesSeparate) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* box = MakeBody(f, "Box", {0, 0.5f, 0});
  Probe* probe = box->entity().AddComponent<Probe>();
  f.StepSeconds(0.5f);
  // After 0.5 s the box has risen about 2.8 m and is still going up, so it cannot land and add a
  // second enter.
  box->SetVelocity({0, 8, 0});
  f.StepSeconds(0.5f);
  EXPECT_EQ(probe->collisionEnter, 1);
  EXPECT_EQ(probe->collisionExit, 1);
  EXPECT_EQ(probe->log.back(), "exit:Ground");
}

TEST(Contact, DisabledComponentsStillReceiveButInactiveEntitiesDoNot) {
  SceneFixture f;
  TriggerScene s = MakeTriggerScene(f, 0.0f);
  s.ball->transform().SetPosition({0, 0, 10});  // inside the zone
  s.ballProbe->SetEnabled(false);
  f.StepSeconds(0.2f);
  EXPECT_EQ(s.ballProbe->triggerEnter, 1);
  EXPECT_GT(s.ballProbe->triggerStay, 5);
  s.volume->entity().SetActive(false);  // the zone leaves: no exit, nothing more
  // Taken before any further step, so a single late stay would show up as a difference.
  const int stays = s.ballProbe->triggerStay;
  f.StepSeconds(0.2f);
  EXPECT_EQ(s.ballProbe->triggerStay, stays);
  EXPECT_EQ(s.ballProbe->triggerExit, 0);
  EXPECT_EQ(s.volumeProbe->triggerExit, 0);
}

TEST(Contact, AnEntityDestroyedByAnEarlierCallbackGetsNothingMore) {
  SceneFixture f;
  TriggerScene s = MakeTriggerScene(f, 0.0f);
  s.ball->transform().SetPosition({0, 0, 10});
  // The expected 0 for the ball relies on the zone's callback running first; otherwise the ball
  // would count its enter before being destroyed.
  s.volumeProbe->destroyOtherOnEnter = true;  // the zone destroys the ball on entry
  int ballEnters = 0;
  // The sink is a local of the test, so it can be read after the probe is gone.
  s.ballProbe->triggerEnterSink = &ballEnters;
  f.StepSeconds(0.1f);
  EXPECT_EQ(s.volumeProbe->triggerEnter, 1);
  EXPECT_EQ(ballEnters, 0);  // destroyed earlier in the same delivery
  EXPECT_EQ(World::Current().Find("Ball"), nullptr);
}

TEST(Contact, AnEntityDeactivatedByItsOwnCallbackGetsNothingMore) {
  SceneFixture f;
  TriggerScene s = MakeTriggerScene(f, 0.0f);
  s.ball->transform().SetPosition({0, 0, 10});
  s.volumeProbe->deactivateSelfOnEnter = true;
  f.StepSeconds(0.1f);
  EXPECT_EQ(s.volumeProbe->triggerEnter, 1);
  EXPECT_EQ(s.ballProbe->triggerEnter, 1);  // the ball still hears of the zone it touched
  EXPECT_FALSE(s.volume->entity().activeSelf());
  // The 0.1 s run has steps left after the enter, which would bring stays if the zone were still
  // active.
  EXPECT_EQ(s.volumeProbe->triggerStay, 0);
}

TEST(Contact, ACallbackMayChangeVelocities) {
  SceneFixture f;
  MakeGround(f);
  Rigidbody* box = MakeBody(f, "Box", {0, 3, 0});
  Probe* p = box->entity().AddComponent<Probe>();
  // The box lands after about 0.7 s at 7 m/s and the callback zeroes that speed; the remaining
  // time shows that it stays in contact and settles at its resting height.
  p->stopOnEnter = true;
  f.StepSeconds(1.5f);
  EXPECT_EQ(p->collisionEnter, 1);
  EXPECT_NEAR(box->position().y, 0.5f, 0.03f);
}

TEST(Contact, ACallbackMayReloadTheScene) {
  // A box that reloads its scene when it lands: every reload rebuilds the physics world's
  // bodies from the file and the box falls again.
  const std::string dir = ::testing::TempDir() + "physics_reload";
  std::filesystem::create_directories(dir + "/scenes");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before LoadScene reads it.
  std::ofstream(dir + "/scenes/Drop.json") << R"({"entities": [
    {"id": 1, "name": "Ground", "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "fields": {"size": [100, 1, 100]}}]},
    {"id": 2, "name": "Box", "transform": {"position": [0, 1.5, 0]},
     "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"},
                    {"type": "Probe", "fields": {"reloadOnEnter": true}}]}]})";
  const std::string savedRoot = ContentRoot();
  SetContentRoot(dir);
  // Types are registered before loading because the scene file refers to components by name.
  RegisterType<Probe>();
  RegisterPhysicsTypes();
  {
    // The inner block destroys the fixture before the content root is restored.
    SceneFixture f;
    f.world.scenes().SetBuildList({{"Drop", "scenes/Drop.json"}});
    ASSERT_TRUE(f.world.scenes().LoadScene("Drop"));
    g_reloads = 0;
    f.StepSeconds(3);
    // A drop of about 1 m takes some 0.45 s, so 3 s has room for about six landings; requiring
    // three leaves slack.
    EXPECT_GE(g_reloads, 3);
    // Looked up afresh, since each reload replaces the box and would leave an earlier pointer
    // dangling.
    Entity* box = World::Current().Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->transform().position().y, 0.45f);
  }
  SetContentRoot(savedRoot);
}
