/*
 * Simulates particles on the CPU and draws them as small discs that face the camera. Advance does
 * the main work: it ages and moves particles, runs the clock, spawns by rate and by bursts through
 * SpawnOne, and ends a finished run. A pause freezes all of this, while a stopped system still
 * moves the particles it has left. Particles are stored in the simulation space, and WorldPosition
 * converts them for bounds and drawing. Enabling registers the system with the render system;
 * disabling removes it and empties it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Mathf.h"
#include "engine/core/World.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void ParticleSystem::MainModule::Reflect(TypeBuilder<MainModule>& t) {
  t.field("duration", &MainModule::duration)
      .field("loop", &MainModule::loop)
      .field("playOnAwake", &MainModule::playOnAwake)
      .field("startDelay", &MainModule::startDelay)
      .field("startLifetime", &MainModule::startLifetime)
      .field("startLifetimeRandom", &MainModule::startLifetimeRandom)
      .field("startSpeed", &MainModule::startSpeed)
      .field("startSpeedRandom", &MainModule::startSpeedRandom)
      .field("startSize", &MainModule::startSize)
      .field("startSizeRandom", &MainModule::startSizeRandom)
      .field("startColor", &MainModule::startColor)
      .field("gravityModifier", &MainModule::gravityModifier)
      .field("drag", &MainModule::drag)
      .field("simulationSpace", &MainModule::simulationSpace)
      .field("maxParticles", &MainModule::maxParticles)
      .field("stopAction", &MainModule::stopAction);
}

void ParticleSystem::EmissionModule::Reflect(TypeBuilder<EmissionModule>& t) {
  t.field("enabled", &EmissionModule::enabled).field("rateOverTime", &EmissionModule::rateOverTime).field("bursts", &EmissionModule::bursts);
}

void ParticleSystem::ShapeModule::Reflect(TypeBuilder<ShapeModule>& t) {
  t.field("enabled", &ShapeModule::enabled)
      .field("shapeType", &ShapeModule::shapeType)
      .field("angle", &ShapeModule::angle)
      .field("radius", &ShapeModule::radius)
      .field("scale", &ShapeModule::scale);
}

void ParticleSystem::ColorOverLifetimeModule::Reflect(TypeBuilder<ColorOverLifetimeModule>& t) {
  t.field("enabled", &ColorOverLifetimeModule::enabled).field("color", &ColorOverLifetimeModule::color);
}

void ParticleSystem::SizeOverLifetimeModule::Reflect(TypeBuilder<SizeOverLifetimeModule>& t) {
  t.field("enabled", &SizeOverLifetimeModule::enabled).field("size", &SizeOverLifetimeModule::size);
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
  t.base<Renderer>()
      .field("main", &ParticleSystem::main)
      .field("emission", &ParticleSystem::emission)
      .field("shape", &ParticleSystem::shape)
      .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .method("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::PlayAll))
      .method("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::StopAll));
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : entity().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.playing_) {
      ps.paused_ = false;  // resumes a pause; a running system keeps running
      return;
    }
    // A fresh start resets the clocks and the emission carry but keeps particles left over from an
    // earlier run. To restart a running system, call Stop first.
    ps.playing_ = true;
    ps.paused_ = false;
    ps.time_ = 0;
    ps.elapsed_ = 0;
    ps.emitCarry_ = 0;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
    ps.playing_ = false;
    ps.paused_ = false;
    // Without the clear, live particles go on moving in Advance until their lifetime ends.
    if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    // Only a playing system can be paused, so the leftovers of a stopped one keep moving.
    if (ps.playing_) ps.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

// Works whether or not the system is playing; the particle cap still applies, and a count of zero
// or less does nothing.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) SpawnOne();
}

void ParticleSystem::Simulate(float seconds, bool withChildren) {
  ForSelfAndChildren(withChildren, [seconds](ParticleSystem& ps) {
    float left = seconds;
    while (left > 1e-6f) {
      // Long spans are cut into steps of at most 1/30 s to keep the motion and drag accurate: 0.05
      // s becomes one step of about 0.033 and one of about 0.017.
      const float dt = std::min(left, 1.0f / 30.0f);
      ps.Advance(dt, true);
      left -= dt;
    }
  });
}

// Goes by the clock alone: false during the start delay, and false again once a non-looping run
// reaches its duration, even if particles are still alive.
bool ParticleSystem::isEmitting() const {
  if (!playing_ || paused_) return false;
  const float e = elapsed_ - main.startDelay;
  return e >= 0 && (main.loop || e < main.duration);
}

float ParticleSystem::Rand01() {
  if (!seeded_) {
    // Seeded on the first draw from the instance id, so the sequence depends on the object and not
    // on the time.
    rng_.seed(instanceId() * 2654435761u + 1u);
    seeded_ = true;
  }
  // Maps the generator's range onto 0 to 1, both ends included.
  return static_cast<float>(rng_() - std::minstd_rand::min()) /
         static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
}

void ParticleSystem::SpawnOne() {
  // At the cap a spawn is dropped, not postponed; a negative cap counts as 0.
  if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
  Vector3 pos = Vector3::zero, dir = Vector3::forward;
  if (shape.enabled) {
    const float phi = Rand01() * Mathf::PI * 2.0f;
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Cone: {
        // The square root spreads points evenly over the disc. The same u sets the tilt, so
        // particles at the centre fly straight and those at the rim lean the most: a draw of 0.25
        // gives u = 0.5, half the radius and half the angle.
        const float u = std::sqrt(Rand01());
        const float tilt = shape.angle * Mathf::Deg2Rad * u;
        pos = Vector3{std::cos(phi), std::sin(phi), 0} * (shape.radius * u);
        dir = {std::sin(tilt) * std::cos(phi), std::sin(tilt) * std::sin(phi), std::cos(tilt)};
        break;
      }
      case ParticleSystemShapeType::Sphere:
      case ParticleSystemShapeType::Hemisphere: {
        // A uniform z with a ring of radius s around the axis covers the sphere's surface evenly;
        // the hemisphere folds negative z to the front.
        const float z = Rand01() * 2.0f - 1.0f;
        const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {s * std::cos(phi), s * std::sin(phi), shape.shapeType == ParticleSystemShapeType::Hemisphere ? std::fabs(z) : z};
        // The cube root fills the volume evenly; without it particles would crowd the centre. A
        // draw of 0.125 lands at half the radius.
        pos = dir * (shape.radius * std::cbrt(Rand01()));
        break;
      }
      case ParticleSystemShapeType::Box:
        pos = {(Rand01() - 0.5f) * shape.scale.x, (Rand01() - 0.5f) * shape.scale.y, (Rand01() - 0.5f) * shape.scale.z};
        dir = Vector3::forward;
        break;
      case ParticleSystemShapeType::Circle:
        dir = {std::cos(phi), std::sin(phi), 0};
        pos = dir * (shape.radius * std::sqrt(Rand01()));
        break;
    }
  }
  Particle p;
  // The random share only lowers the value: speed 10 with a share of 0.3 gives 7 to 10. Size and
  // lifetime work the same way.
  const float speed = main.startSpeed * (1.0f - main.startSpeedRandom * Rand01());
  p.velocity = dir * speed;
  p.position = pos;
  // In world space the entity's pose is applied once, at birth, so later movement of the entity
  // leaves the particle behind. Scale affects the position but not the velocity.
  if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
    const Transform& t = transform();
    p.position = t.position() + t.rotation() * Vector3::Scale(pos, t.lossyScale());
    p.velocity = t.rotation() * p.velocity;
  }
  p.size = main.startSize * (1.0f - main.startSizeRandom * Rand01());
  // The lower limit keeps the lifetime above zero, as drawing divides the age by it.
  p.lifetime = std::max(1e-3f, main.startLifetime * (1.0f - main.startLifetimeRandom * Rand01()));
  p.age = 0;
  p.color = main.startColor;
  particles_.push_back(p);
}

// With simulateParticles off, only the clock and the end of the run are handled. Emission that
// falls in such a step is not made up later.
void ParticleSystem::Advance(float dt, bool simulateParticles) {
  if (dt < 0) dt = 0;
  if (paused_) return;
  if (simulateParticles && !particles_.empty()) {
    // Gravity and velocities are in the simulation space; local gravity is turned into it.
    Vector3 gravity = Vector3{0, -9.81f, 0} * main.gravityModifier;
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local) gravity = transform().rotation().Inverse() * gravity;
    // Drag 2 over 0.1 s keeps 0.8 of the velocity. The clamp makes strong drag stop a particle
    // instead of reversing it.
    const float damp = std::max(0.0f, 1.0f - main.drag * dt);
    for (Particle& p : particles_) {
      p.age += dt;
      // Velocity is updated before position, so the new velocity already applies in this step.
      p.velocity = (p.velocity + gravity * dt) * damp;
      p.position += p.velocity * dt;
    }
    // Expired particles go before spawning starts, which frees room under the cap for new ones.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  }
  if (!playing_) return;

  // Both times count from the end of the start delay and are negative while it runs.
  const float before = elapsed_ - main.startDelay;
  elapsed_ += dt;
  const float after = elapsed_ - main.startDelay;
  const float duration = std::max(1e-3f, main.duration);
  if (after < 0) return;
  // With duration 2 and 5 s run, a looping system is at 1 and a non-looping one stays at 2.
  time_ = main.loop ? std::fmod(after, duration) : std::min(after, duration);

  if (simulateParticles && emission.enabled) {
    // Only the part of the step past the delay emits: with delay 0.5, a step from 0.4 to 0.6
    // covers 0 to 0.1.
    const float from = std::max(0.0f, before);
    const float to = main.loop ? after : std::min(after, duration);
    if (to > from) {
      // The fraction is carried over so that low rates still add up: 25 per second over 0.1 s
      // gives 2.5, so 2 spawn now and the kept 0.5 makes it 3 in the next such step.
      emitCarry_ += emission.rateOverTime * (to - from);
      const int n = static_cast<int>(emitCarry_);
      emitCarry_ -= static_cast<float>(n);
      for (int i = 0; i < n; ++i) SpawnOne();
    }
    // Bursts whose time in some cycle falls in [from, to); the first frame includes time 0.
    for (const ParticleBurst& b : emission.bursts) {
      if (b.time < 0 || b.time >= duration) continue;
      // A step can cross into a new cycle. With duration 2 and a burst at 0.5, the step from 1.9
      // to 2.6 checks 0.5 and 2.5, and only 2.5 fires.
      const int firstCycle = static_cast<int>(std::floor(from / duration));
      const int lastCycle = main.loop ? static_cast<int>(std::floor(to / duration)) : 0;
      for (int c = firstCycle; c <= lastCycle; ++c) {
        const float at = static_cast<float>(c) * duration + b.time;
        const bool firstFrame = before <= 0 && at == 0;
        if ((at >= from && at < to) || firstFrame) Emit(b.count);
      }
    }
  }

  // A finished non-looping run ends once its last particle could have died.
  if (!main.loop && after >= duration + std::max(0.0f, main.startLifetime)) {
    // Cleared before the stop action, so the action happens once per run: later calls return at
    // the playing_ check.
    playing_ = false;
    switch (main.stopAction) {
      case ParticleSystemStopAction::None: break;
      case ParticleSystemStopAction::Disable: entity().SetActive(false); break;
      case ParticleSystemStopAction::Destroy: World::Current().Destroy(&entity()); break;
    }
  }
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (main.simulationSpace == ParticleSystemSimulationSpace::World) return p.position;
  const Transform& t = transform();
  // Scale, then rotation, then translation, the same order SpawnOne uses for world space, so both
  // modes place a new particle at the same point.
  return t.position() + t.rotation() * Vector3::Scale(p.position, t.lossyScale());
}

Bounds ParticleSystem::bounds() const {
  if (particles_.empty()) return Renderer::bounds();
  Bounds b(WorldPosition(particles_.front()), Vector3::zero);
  float biggest = 0;
  for (const Particle& p : particles_) {
    b.Encapsulate(WorldPosition(p));
    biggest = std::max(biggest, p.size);
  }
  GeometryUtility::Expand(b, biggest);
  return b;
}

void ParticleSystem::Submit(RenderQueue& queue) {
  if (particles_.empty()) return;
  const Bounds b = bounds();
  if (!queue.view.Visible(b)) return;
  visibleFrame = queue.view.frame;
  // Particles are always unlit and blended; the material's colour tints them.
  const Material& m = drawnMaterial();
  const Color tint = m.color;
  const bool additive = m.additive;
  const Vector3 right = queue.view.right, up = queue.view.up;
  static constexpr int kRim = 6;
  static const auto rim = [] {
    // One entry more than there are corners: the last repeats the first, so the i + 1 lookup below
    // closes the disc without wrapping. The table is computed once and shared by all systems.
    std::array<std::pair<float, float>, kRim + 1> r{};
    for (int i = 0; i <= kRim; ++i) {
      const float a = Mathf::PI * 2.0f * static_cast<float>(i) / kRim;
      r[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
    }
    return r;
  }();
  queue.BeginEffect(additive, b.center);
  for (const Particle& p : particles_) {
    const float t = p.lifetime > 0 ? std::min(1.0f, p.age / p.lifetime) : 1.0f;
    Color c = p.color * tint;
    // Fades from no change at birth to the full colour at the end of life.
    if (colorOverLifetime.enabled) c = c * Color::Lerp(Color::white, colorOverLifetime.color, t);
    float size = p.size;
    // The factor runs from 1 to the set size: with size 0.5, a particle halfway through its life
    // is drawn at 0.75.
    if (sizeOverLifetime.enabled) size *= 1.0f + (sizeOverLifetime.size - 1.0f) * t;
    // Skips particles too small or too faint to see, saving 18 vertices apiece.
    if (size <= 0 || c.a <= 0.002f) continue;
    // A soft disc: opaque centre, transparent rim.
    const Vector3 centre = WorldPosition(p);
    const Color edge = c.WithAlpha(0);
    const float r = size * 0.5f;
    for (int i = 0; i < kRim; ++i) {
      const auto& [c0, s0] = rim[static_cast<size_t>(i)];
      const auto& [c1, s1] = rim[static_cast<size_t>(i) + 1];
      queue.AddEffectVertex(centre, c);
      queue.AddEffectVertex(centre + (right * c0 + up * s0) * r, edge);
      queue.AddEffectVertex(centre + (right * c1 + up * s1) * r, edge);
    }
  }
  queue.EndEffect();
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  RenderSystem::Instance().AddParticleSystem(*this);
  // Starts this system only; children are left to their own playOnAwake.
  if (main.playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  if (RenderSystem* rs = RenderSystem::Get()) rs->RemoveParticleSystem(*this);
  // Besides emptying the list, this clears playing_; otherwise Play on the next enable would take
  // the system as still running and not reset its clock.
  Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

}  // namespace engine
