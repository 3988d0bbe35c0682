// The authored humanoid and pedestrian controllers: the shared vocabulary is there, and a
// headless run of the hero shows "Forward" rising, the run playing and the root displacement of
// every frame in the dump. Also the staged car entry, glide take-off, punches and the reload.

#include <fstream>

#include "AnimationTestSupport.h"
#include "engine/core/SceneLoader.h"

namespace engine::test {
namespace {

/// Stands in for the motor: eases "Forward" towards its target with the motor's damping.
class RunScript : public Component {
 public:
  float target = 0.0f;  // "Forward" to reach
  float startAt = 0.5f;  // seconds before running
  static void Reflect(TypeBuilder<RunScript>& t) { t.field("target", &RunScript::target).field("startAt", &RunScript::startAt); }

 protected:
  void Update() override {
    const float goal = Time::timeSinceLevelLoad() >= startAt ? target : 0.0f;
    GetComponent<Animator>()->SetFloat("Forward", goal, 0.1f, Time::deltaTime());
  }
};

/// Stands in for the gun: clears "isReloading" when the reload animation calls Reload().
class GunStandIn : public Component {
 public:
  int reloads = 0;
  void Reload() {
    ++reloads;
    GetComponent<Animator>()->SetBool("isReloading", false);
  }
  static void Reflect(TypeBuilder<GunStandIn>& t) { t.method("Reload", &GunStandIn::Reload); }
};

Animator* SpawnWith(AnimFixture& f, const std::string& controllerName) {
  Entity* e = f.Create("Hero");
  auto* a = e->AddComponent<Animator>();
  a->controller = AssetRef<AnimatorController>(controllerName);
  return a;
}

TEST(HumanoidController, CarriesTheWholeSharedVocabulary) {
  struct P {
    const char* name;
    AnimatorParameterType type;
  };
  using T = AnimatorParameterType;
  const P params[] = {{"Forward", T::Float},        {"Turn", T::Float},         {"Jump", T::Float},
                      {"JumpLeg", T::Float},        {"CarStatus", T::Float},    {"BikeStatus", T::Float},
                      {"Crouch", T::Bool},          {"OnGround", T::Bool},      {"isSprinting", T::Bool},
                      {"isCrawling", T::Bool},      {"grapple", T::Bool},       {"isGliding", T::Bool},
                      {"isHoldingWeapon", T::Bool}, {"isReloading", T::Bool},   {"DriveCar", T::Bool},
                      {"DriveBike", T::Bool},       {"flip", T::Int},           {"meleeAttack", T::Trigger}};
  for (const char* file : {"Humanoid", "Pedestrian"}) {
    SCOPED_TRACE(file);
    auto c = AnimatorController::Load(file);
    ASSERT_NE(c, nullptr);
    for (const P& p : params) {
      const int i = c->FindParameter(p.name);
      ASSERT_GE(i, 0) << p.name;
      EXPECT_EQ(c->parameters[static_cast<size_t>(i)].type, p.type) << p.name;
    }
    ASSERT_EQ(c->layers.size(), 3u);
    EXPECT_TRUE(c->layers[0].ikPass);
    for (const char* s : {"Grounded", "HitReaction", "Drive Car", "Drive Bike", "Punch1"})
      EXPECT_GE(c->layers[0].FindState(s), 0) << s;
    EXPECT_EQ(c->layers[0].FindState("Glide") >= 0, std::string(file) == "Humanoid");
    EXPECT_EQ(c->layers[0].defaultState, c->layers[0].FindState("Grounded"));
    EXPECT_GE(c->layers[2].FindState("Reload"), 0);
  }
}

TEST(HumanoidController, AHeadlessRunShowsForwardRisingTheRunAndTheRootDisplacementPerFrame) {
  AnimFixture f;
  RegisterType<RunScript>();
  f.LoadJson(Json::parse(R"({ "entities": [ { "id": 1, "name": "Hero", "tag": "Player",
      "components": [ { "type": "Animator", "fields": { "controller": "Humanoid" } },
                      { "type": "RunScript", "fields": { "target": 1.0, "startAt": 0.5 } } ] } ] })"));
  Entity* hero = f.world.Find("Hero");
  ASSERT_NE(hero, nullptr);
  Json frames = Json::array();
  float lastForward = 0.0f;
  for (int i = 0; i < 60; ++i) {
    f.Step();
    Json d = SceneLoader::DumpEntity(*hero);
    ASSERT_TRUE(d.contains("animator"));
    const Json& an = d["animator"];
    const float forward = an["parameters"]["Forward"].get<float>();
    EXPECT_GE(forward, lastForward - 1e-6f);  // only rises
    lastForward = forward;
    frames.push_back({{"frame", i + 1},
                      {"Forward", forward},
                      {"state", an["layers"][0]["state"]},
                      {"clip", an["layers"][0]["clip"]},
                      {"deltaPosition", an["deltaPosition"]},
                      {"position", d["position"]}});
  }
  // The run of the last frames: Forward at its target, the run clip leading, 5 m/s of root motion.
  const Json& last = frames.back();
  EXPECT_GT(last["Forward"].get<float>(), 0.99f);
  EXPECT_EQ(last["state"], "Grounded");
  EXPECT_EQ(last["clip"], "Run");
  EXPECT_NEAR(last["deltaPosition"][2].get<float>(), 5.0f * SceneFixture::kFrame, 0.01f);
  // Standing still before the start, moving after it.
  EXPECT_NEAR(frames[10]["deltaPosition"][2].get<float>(), 0.0f, 1e-6f);
  EXPECT_EQ(frames[10]["clip"], "Idle");
  EXPECT_GT(last["position"][2].get<float>(), 2.5f);
  // The per-frame record, for a look at the run (Forward, state, clip, root displacement, position).
  const std::string out = ::testing::TempDir() + "hero_run.dump.json";
  std::ofstream(out) << frames.dump(1);
  RecordProperty("dump", out);
}

TEST(HumanoidController, TheCarEntryStagesEachReachNormalisedTimeOne) {
  AnimFixture f;
  Animator* a = SpawnWith(f, "Humanoid");
  f.Step(3);
  // The entry sequence: force time 0, stage 1, DriveCar, play "Drive Car".
  a->ForceStateNormalizedTime(0.0f);
  a->SetFloat("CarStatus", 1);
  a->SetBool("DriveCar", true);
  a->Play("Drive Car", 0);
  const float lengths[] = {1.0f, 1.5f, 1.0f, 1.0f, 1.5f};  // OpenDoor, inCar, RollDoor, Sit, OutCar
  for (int stage = 1; stage <= 5; ++stage) {
    SCOPED_TRACE(stage);
    int frames = 0;
    while (a->GetCurrentAnimatorStateInfo(0).normalizedTime < 1.0f && frames < 200) {
      ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Drive Car"));
      f.Step();
      ++frames;
    }
    EXPECT_NEAR(frames * SceneFixture::kFrame, lengths[stage - 1], 0.05f);
    a->SetFloat("CarStatus", static_cast<float>(stage + 1));
    a->ForceStateNormalizedTime(0.0f);
  }
  // CloseDoor: "DriveCar" off for 0.2 < t <= 0.5, the sequence ends at t > 0.5 still in "Drive Car".
  for (int i = 0; i < 200; ++i) {
    const AnimatorStateInfo s = a->GetCurrentAnimatorStateInfo(0);
    ASSERT_TRUE(s.IsName("Drive Car"));
    if (s.normalizedTime > 0.2f && s.normalizedTime <= 0.5f) a->SetBool("DriveCar", false);
    if (s.normalizedTime > 0.5f) break;
    f.Step();
  }
  EXPECT_FALSE(a->GetBool("DriveCar"));
  EXPECT_GT(f.FramesUntil(*a, "Grounded", 30), 0);  // back on foot
}

TEST(HumanoidController, GlideTakeOffLeadsToTheGlideState) {
  AnimFixture f;
  Animator* a = SpawnWith(f, "Humanoid");
  a->SetBool("OnGround", false);
  f.Step(5);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Airborne"));
  a->SetBool("isGliding", true);
  f.Step(3);
  EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("Glide"));  // still taking off
  EXPECT_GT(f.FramesUntil(*a, "Glide", 30), 0);
  a->SetBool("isGliding", false);
  EXPECT_GT(f.FramesUntil(*a, "Airborne", 10), 0);
  a->SetBool("OnGround", true);
  EXPECT_GT(f.FramesUntil(*a, "Grounded", 40), 0);
}

TEST(HumanoidController, PunchesDealTheirOwnDamageOnceAndHitReactionsEndByThemselves) {
  AnimFixture f;
  Animator* a = SpawnWith(f, "Pedestrian");
  auto* probe = a->entity().AddComponent<EventProbe>();
  f.Step();
  a->SetTrigger("meleeAttack");
  f.StepSeconds(0.3f);
  a->SetTrigger("meleeAttack");  // the combo: the second punch follows the first
  f.StepSeconds(1.5f);
  EXPECT_EQ(probe->damage, (std::vector<float>{10.0f, 15.0f}));
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Grounded"));

  a->Play("HitReaction");
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("HitReaction"));
  EXPECT_GT(f.FramesUntil(*a, "Grounded", 30), 0);

  // A punch played away before its impact deals nothing.
  a->SetTrigger("meleeAttack");
  f.StepSeconds(0.15f);
  a->Play("HitReaction");
  f.StepSeconds(1.0f);
  EXPECT_EQ(probe->damage.size(), 2u);
}

TEST(HumanoidController, TheReloadCallsReloadWhenItCompletes) {
  AnimFixture f;
  Animator* a = SpawnWith(f, "Humanoid");
  auto* gun = a->entity().AddComponent<GunStandIn>();
  a->SetLayerWeight(2, 1.0f);
  a->SetBool("isHoldingWeapon", true);
  a->SetBool("isReloading", true);
  f.Step();
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(2).IsName("Reload"));  // fading in over 0.1 s
  f.StepSeconds(1.5f);
  EXPECT_EQ(gun->reloads, 0);  // not before the end of the 1.6 s clip
  f.StepSeconds(0.2f);
  EXPECT_EQ(gun->reloads, 1);
  f.StepSeconds(2.0f);
  EXPECT_EQ(gun->reloads, 1);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(2).IsName("Aim"));
}

}  // namespace
}  // namespace engine::test
