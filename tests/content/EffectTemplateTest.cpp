// Effect templates play by themselves when spawned: one-shot effects end and put out their
// lights, fires and smoke keep going, the wind waits to be played, flashes and beams light up.
#include "ContentTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/BeamEffect.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

using namespace content::test;
using namespace engine;

namespace {

// GoogleTest builds a new fixture object for each test, so no effect, light or sound carries over
// from one test to the next. The scene `f` is constructed before SetUp registers the types, and
// the stage comes last because it already adds registered components.
class EffectTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEverything();
    MakeStage(f);
  }
  engine::test::SceneFixture f;
};

/// Lights on the entity and below it that are switched on in an active entity.
int LitLights(const Entity& root) {
  // The condition adds 0 or 1 per light, so a light that has faded to intensity 0 counts as out
  // even while its component stays enabled.
  int n = 0;
  for (Light* l : AllBelow<Light>(root)) n += l->isActiveAndEnabled() && l->intensity > 0;
  return n;
}

}  // namespace

TEST_F(EffectTemplate, OneShotEffectsPlayOnSpawnEndByThemselvesAndPutOutTheirLights) {
  struct Row {
    const char* name;
    float endsBy;  // s
  };
  // endsBy is both the time simulated and, at the end of the loop, a bound on the root's duration:
  // 6 s for the explosion demands a duration of at least 1 s, while 2 s for the hit passes with
  // any positive one.
  for (const Row& r : {Row{"HitImpact", 2.0f}, Row{"Explosion", 6.0f}}) {
    SCOPED_TRACE(r.name);
    Entity* e = Spawn(f, r.name, {0, 1, 0});
    ASSERT_NE(e, nullptr);
    auto* ps = e->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr) << "the root carries the effect (its duration is read)";
    EXPECT_FALSE(ps->main.loop);
    EXPECT_GT(ps->main.duration, 0.0f);
    f.Step();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GE(LitLights(*e), 1) << "a flash of light";
    f.StepSeconds(r.endsBy);
    EXPECT_EQ(LitLights(*e), 0) << "the flash is out";
    for (ParticleSystem* p : AllBelow<ParticleSystem>(*e)) EXPECT_FALSE(p->isPlaying()) << p->entity().name;
    EXPECT_LE(r.endsBy, ps->main.duration + 5.0f) << "over before the warhead removes it";
  }
}

TEST_F(EffectTemplate, FireAndTyreSmokeKeepGoingUntilSwitchedOff) {
  Entity* fire = Spawn(f, "VehicleFire", {0, 0, 0});
  Entity* smoke = Spawn(f, "TyreSmoke", {3, 0, 0});
  ASSERT_NE(fire, nullptr);
  ASSERT_NE(smoke, nullptr);
  // Six seconds is as long as the explosion is given to end, so whatever still emits after it is
  // taken to be looping.
  f.StepSeconds(6);
  for (ParticleSystem* p : AllBelow<ParticleSystem>(*fire)) EXPECT_TRUE(p->isEmitting()) << p->entity().name;
  EXPECT_EQ(LitLights(*fire), 1);
  auto* tyre = smoke->GetComponent<ParticleSystem>();
  ASSERT_NE(tyre, nullptr) << "the vehicle switches the root's emission and colour";
  EXPECT_TRUE(tyre->isEmitting());
  EXPECT_EQ(tyre->main.simulationSpace, ParticleSystemSimulationSpace::World);
  EXPECT_TRUE(AllBelow<AudioSource>(*smoke).empty()) << "the vehicle adds the skid sound source itself";
}

TEST_F(EffectTemplate, TheWindWaitsToBePlayedAroundTheHero) {
  Entity* wind = Spawn(f, "WindEffect", {0, 1, 0});
  ASSERT_NE(wind, nullptr);
  auto* ps = wind->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  // The wait comes before Play() so that a system set to start by itself would show up here.
  f.StepSeconds(0.5f);
  EXPECT_FALSE(ps->isPlaying()) << "only fast movement plays it";
  ps->Play();
  f.StepSeconds(2);
  EXPECT_TRUE(ps->isEmitting()) << "loops while the hero is fast";
  EXPECT_EQ(ps->main.simulationSpace, ParticleSystemSimulationSpace::Local) << "moves with the hero";
}

TEST_F(EffectTemplate, TheMuzzleFlashLightsUpAndTheLaserBeamHumsAtTheLengthItIsGiven) {
  Entity* flash = Spawn(f, "MuzzleFlash", {0, 1, 0});
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(flash->GetComponent<Light>(), nullptr);
  // Read before any step, so the light has to be lit as soon as the flash is spawned.
  EXPECT_EQ(LitLights(*flash), 1);
  EXPECT_GE(AllBelow<MeshRenderer>(*flash).size(), 2u);

  Entity* laser = Spawn(f, "LaserBeam", {0, 1.6f, 0});
  ASSERT_NE(laser, nullptr);
  auto* beam = laser->GetComponent<BeamEffect>();
  ASSERT_NE(beam, nullptr) << "the laser takes the beam component of the spawned root";
  beam->SetMaxLength(35);
  EXPECT_FLOAT_EQ(beam->maxLength, 35.0f);
  // The beam's length is set before this first step, and one step is all the hum gets to start.
  f.Step();
  EXPECT_TRUE(laser->GetComponent<AudioSource>()->isPlaying()) << "the hum plays while the beam exists";
}
