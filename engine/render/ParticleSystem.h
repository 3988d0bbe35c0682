#pragma once
// A CPU particle effect (muzzle flashes, sparks, smoke, fire, explosions, tyre smoke, wind) drawn
// as camera-facing quads. Settings are grouped the usual way: `main` (duration, looping, start
// values, gravity, space), `emission` (rate over time, bursts), `shape` (cone, sphere, ...), and
// simple colour and size changes over a particle's life.
//
// Play state (isPlaying, isEmitting, time) advances every frame with the scaled frame time, also
// headless. The particles themselves are simulated only while the render system draws (a window
// is open) or when Simulate is called; headless runs pay nothing for them.
//
// The system plays on its own when it is enabled with `main.playOnAwake` (spawned effects, an
// activated fire child). Playing a system that already plays keeps it running.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleSystemSimulationSpace : int { Local = 0, World = 1 };
enum class ParticleSystemShapeType : int { Sphere = 0, Hemisphere = 1, Cone = 4, Box = 5, Circle = 10 };
enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemStopAction : int { None = 0, Disable = 1, Destroy = 2 };

struct ParticleBurst {
  float time = 0;  // s into each cycle
  int count = 10;  // particles emitted at once
  static void Reflect(TypeBuilder<ParticleBurst>& t) { t.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count); }
};

class ParticleSystem : public Renderer {
 public:
  struct MainModule {
    float duration = 5.0f;         // s per cycle
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;       // s before the first emission
    float startLifetime = 5.0f;    // s
    float startLifetimeRandom = 0; // 0..1: lifetime × (1 − random·this)
    float startSpeed = 5.0f;       // m/s along the shape's direction
    float startSpeedRandom = 0;    // 0..1
    float startSize = 1.0f;        // m
    float startSizeRandom = 0;     // 0..1
    Color startColor = Color::white;
    float gravityModifier = 0.0f;  // × 9.81 m/s² downwards
    float drag = 0.0f;             // 1/s, velocity damping
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    int maxParticles = 1000;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;  // when a non-looping run ends
    static void Reflect(TypeBuilder<MainModule>& t);
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
    static void Reflect(TypeBuilder<EmissionModule>& t);
  };
  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;  // cones emit along local +Z
    float angle = 25.0f;   // degrees, cone half angle
    float radius = 1.0f;   // m
    Vector3 scale = Vector3::one;  // box size, m
    static void Reflect(TypeBuilder<ShapeModule>& t);
  };
  struct ColorOverLifetimeModule {
    bool enabled = false;
    Color color = Color::white.WithAlpha(0);  // tint at the end of life (start tint is white)
    static void Reflect(TypeBuilder<ColorOverLifetimeModule>& t);
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    float size = 0.0f;  // size factor at the end of life (1 at birth)
    static void Reflect(TypeBuilder<SizeOverLifetimeModule>& t);
  };

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;

  static void Reflect(TypeBuilder<ParticleSystem>& t);

  // Playback. withChildren: also the particle systems on child entities.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  /// Emits `count` particles now (also when not playing).
  void Emit(int count);
  /// Advances play state and particles by `seconds` now (tests, warm-up).
  void Simulate(float seconds, bool withChildren = true);

  /// Play() / Stop() with their defaults, for designer-bound events.
  void PlayAll() { Play(true); }
  void StopAll() { Stop(true); }

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  /// Playing, inside the duration (or looping) and past the start delay.
  bool isEmitting() const;
  /// Not playing and no particle left.
  bool isStopped() const { return !playing_ && particles_.empty(); }
  /// Seconds into the current cycle.
  float time() const { return time_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    Color color;
    float size;
    float age;
    float lifetime;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  /// One frame of play state, and of particles when `simulateParticles` (the render system).
  void Advance(float dt, bool simulateParticles);

  const Material& defaultMaterial() const override { return *Material::DefaultUnlit(); }
  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

  int particleSlot = -1;  // render-system bookkeeping

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class F> void ForSelfAndChildren(bool withChildren, F&& f);
  void SpawnOne();
  float Rand01();
  Vector3 WorldPosition(const Particle& p) const;

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;         // s into the cycle
  float elapsed_ = 0;      // s since Play (all cycles)
  float emitCarry_ = 0;    // fractional particles owed
  std::minstd_rand rng_{12345u};
  bool seeded_ = false;
};

}  // namespace engine
