// Particle systems: emission counts, play state (also headless), stop behaviours, stop actions.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/ParticleSystem.h"

namespace engine::test {
namespace {

// Gives a stopped system unless playOnAwake is set. The lifetime of 100 s outlasts the tests that
// keep it, so particle counts there show emission alone; tests about dying particles set a shorter
// one.
ParticleSystem* MakeSystem(RenderFixture& f, bool playOnAwake = false) {
  Entity* e = f.Create("Effect");
  // Added in code the system wakes at once and plays on awake (the default).
  auto* ps = e->AddComponent<ParticleSystem>();
  EXPECT_TRUE(ps->isPlaying());
  // The system has already started inside AddComponent, so clearing the flag comes too late to
  // prevent that; the Stop below is what ends the first run.
  ps->main.playOnAwake = playOnAwake;
  ps->main.startLifetime = 100;
  ps->main.startSpeed = 1;
  if (!playOnAwake) ps->Stop();
  return ps;
}

TEST(ParticleSystem, EmitsRateTimesSecondsPlusBurstsUpToTheCap) {
  struct Case {
    const char* what;
    float rate;
    std::vector<ParticleBurst> bursts;
    int maxParticles;
    float seconds;
    int expected;
  };
  // The burst at 4.5 s lies beyond the 2 s simulated, leaving 5 + 7 = 12. In the last case 50 +
  // 100 * 1 = 150 particles would be due, and the cap holds them at 60.
  const Case cases[] = {
      {"rate over time", 10, {}, 1000, 1.0f, 10},
      {"rate over two and a half seconds", 40, {}, 1000, 2.5f, 100},
      {"one burst at the start", 0, {{0, 25}}, 1000, 0.5f, 25},
      {"bursts inside the duration only", 0, {{0, 5}, {1, 7}, {4.5f, 100}}, 1000, 2.0f, 12},
      {"capped by max particles", 100, {{0, 50}}, 60, 1.0f, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderFixture f(false);
    ParticleSystem* ps = MakeSystem(f);
    ps->emission.rateOverTime = c.rate;
    ps->emission.bursts = c.bursts;
    ps->main.maxParticles = c.maxParticles;
    ps->Play();
    ps->Simulate(c.seconds);
    EXPECT_NEAR(ps->particleCount(), c.expected, 1);
  }
}

TEST(ParticleSystem, LoopingBurstsRepeatEachCycleAndEmissionCanBeSwitchedAndRetuned) {
  RenderFixture f(false);
  ParticleSystem* ps = MakeSystem(f);
  ps->main.duration = 1;
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {{0.5f, 3}};
  ps->Play();
  // With a cycle of 1 s the next burst would come at 3.5 s, so 3.2 s holds three of them: 3 * 3 =
  // 9.
  ps->Simulate(3.2f);
  EXPECT_EQ(ps->particleCount(), 9) << "bursts at 0.5, 1.5 and 2.5 s";
  ps->Clear();
  ps->emission.bursts.clear();
  ps->emission.rateOverTime = 20;
  ps->emission.enabled = false;
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting()) << "the system still plays with its emission off";
  ps->emission.enabled = true;
  ps->Simulate(1);
  // 20 and not 40: the second spent with emission off is not made up for when it is switched on
  // again.
  EXPECT_NEAR(ps->particleCount(), 20, 1);
  ps->emission.rateOverTime = 50;
  ps->Simulate(1);
  // 20 living particles plus 50 * 1 new ones; the new rate applies only to time still to come.
  EXPECT_NEAR(ps->particleCount(), 70, 1);
}

TEST(ParticleSystem, PlayKeepsARunningSystemRunningAndStopEndsEmission) {
  RenderFixture f(false);
  ParticleSystem* ps = MakeSystem(f);
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  ps->Simulate(0.5f);
  ps->Play();  // again while playing: nothing restarts
  EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
  ps->Simulate(0.5f);
  EXPECT_NEAR(ps->time(), 1.0f, 1e-4f);
  const int before = ps->particleCount();
  // No rate was set here, so this also pins the default of 10 particles per second over 1 s.
  EXPECT_NEAR(before, 10, 1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), before) << "stopping keeps the live particles";
  // Stopped means not playing and no particles left. After a plain Stop the living ones keep this
  // false until they are gone or cleared.
  EXPECT_FALSE(ps->isStopped());
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  EXPECT_NEAR(ps->time(), 0, 1e-6f) << "a new play starts at 0";
  ps->Pause();
  // Simulate does not move a paused system, so its time stays at 0.
  ps->Simulate(1);
  EXPECT_NEAR(ps->time(), 0, 1e-6f);
  EXPECT_TRUE(ps->isPaused());
}

TEST(ParticleSystem, ANonLoopingRunEndsWhenItsLastParticleDies) {
  RenderFixture f(false);
  ParticleSystem* ps = MakeSystem(f);
  ps->main.loop = false;
  ps->main.duration = 1;
  ps->main.startLifetime = 2;
  ps->emission.rateOverTime = 10;
  ps->Play();
  ps->Simulate(1.5f);
  // Emission ends at 1 s, but particles live 2 s, so the run goes on until about 3 s. At 1.5 s all
  // 10 are alive; at 1.5 + 1.6 = 3.1 s the last has died.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  ps->Simulate(1.6f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, HeadlessFramesAdvancePlayStateButSimulateNoParticles) {
  RenderFixture f(false);
  ParticleSystem* ps = MakeSystem(f, true);
  ps->main.loop = false;
  ps->main.duration = 1;
  ps->main.startLifetime = 0.5f;
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
  f.StepSeconds(1.0f);
  // Without a window no particles exist, so the end of the run cannot come from the last one
  // dying. It follows from the times instead: 1 + 0.5 = 1.5 s, still playing at 1.0 s and over at
  // 1.6 s.
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  f.StepSeconds(0.6f);
  EXPECT_FALSE(ps->isPlaying());
  // Reactivation plays again; deactivation stops and clears.
  ps->entity().SetActive(false);
  ps->entity().SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
}

TEST(ParticleSystem, StopActionDestroysOrHidesTheEffectWhenItsRunEnds) {
  for (auto action : {ParticleSystemStopAction::Destroy, ParticleSystemStopAction::Disable}) {
    RenderFixture f(false);
    ParticleSystem* ps = MakeSystem(f, false);
    Entity* e = &ps->entity();
    // The Ref turns false once the entity is destroyed, whereas e would then dangle; e is
    // therefore read only in the Disable case.
    Ref<Entity> ref(e);
    ps->main.loop = false;
    ps->main.duration = 0.2f;
    ps->main.startLifetime = 0.2f;
    ps->main.stopAction = action;
    ps->Play();
    // The run lasts at most 0.2 + 0.2 = 0.4 s, so 0.5 s is enough for the stop action to have
    // taken effect.
    f.StepSeconds(0.5f);
    if (action == ParticleSystemStopAction::Destroy) EXPECT_FALSE(ref) << "destroyed at the end of the frame";
    else EXPECT_FALSE(e->activeSelf());
  }
}

TEST(ParticleSystem, PlayAndStopReachChildSystems) {
  RenderFixture f(false);
  ParticleSystem* parent = MakeSystem(f);
  ParticleSystem* child = MakeSystem(f);
  child->transform().SetParent(&parent->transform());
  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  // Passing false limits the stop to this system. The plain Stop below reaches the child even
  // though the parent has already stopped.
  parent->Stop(false);
  EXPECT_FALSE(parent->isPlaying());
  EXPECT_TRUE(child->isPlaying());
  parent->Stop();
  EXPECT_FALSE(child->isPlaying());
}

TEST(ParticleSystem, WorldSpaceParticlesStayBehindAMovingEmitterAndLocalOnesFollowIt) {
  for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
    RenderFixture f(false);
    ParticleSystem* ps = MakeSystem(f);
    ps->main.simulationSpace = space;
    ps->main.startSpeed = 0;
    // No shape and no speed put the particle exactly at the emitter's origin, so the centre of the
    // bounds shows directly whether it stayed at 0 or moved along to 10.
    ps->shape.enabled = false;
    ps->emission.rateOverTime = 0;
    ps->Emit(1);
    ps->transform().SetPosition({10, 0, 0});
    const Bounds b = ps->bounds();
    if (space == ParticleSystemSimulationSpace::World) EXPECT_NEAR(b.center.x, 0, 1e-4f);
    else EXPECT_NEAR(b.center.x, 10, 1e-4f);
  }
}

TEST(ParticleSystem, GravityPullsParticlesDown) {
  RenderFixture f(false);
  ParticleSystem* ps = MakeSystem(f);
  ps->main.gravityModifier = 1;
  ps->main.startSpeed = 0;
  ps->shape.enabled = false;
  ps->emission.rateOverTime = 0;
  ps->Emit(1);
  // Play keeps the particle emitted beforehand, and with a rate of 0 no other joins it, so index 0
  // below is that particle.
  ps->Play();
  ps->Simulate(1);
  ASSERT_EQ(ps->particleCount(), 1);
  // Free fall from rest covers ½ * 9.81 * 1² = 4.905 m in one second; the tolerance of 0.4 leaves
  // room for moving in finite time steps.
  EXPECT_NEAR(ps->particles()[0].position.y, -0.5f * 9.81f, 0.4f);
}

}  // namespace
}  // namespace engine::test
