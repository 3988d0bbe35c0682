// Guns (shot, dry fire, reload), the warhead explosion, the laser beam and the grapple launcher.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/Recipes.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {

namespace {

using Kind = Biquad::Kind;
constexpr double kPi = std::numbers::pi;

// A firearm report: supersonic crack, muzzle blast body, low boom and the reflected tail.
struct ShotShape {
  uint32_t seed;
  double seconds;
  double crackHz, crackTau;  // high-pass corner and decay of the crack
  double bodyHz, bodyTau;    // low-pass corner and decay of the blast
  double boomHz, boomTau;    // start pitch and decay of the boom (it falls to 40 % of the start)
  float boomGain;
  double tailHz, tailTau;    // low-pass corner and decay of the reflections
  float drive;               // saturation
};

Buffer Shot(const ShotShape& s) {
  Rng rng(s.seed);
  Buffer b(Samples(s.seconds), 0.0f);
  AddNoiseBurst(b, rng, 0.0, 0.0003, s.crackTau, Biquad(Kind::HighPass, s.crackHz, 0.7), 1.2f);
  AddNoiseBurst(b, rng, 0.0, 0.0008, s.bodyTau, Biquad(Kind::LowPass, s.bodyHz, 0.8), 2.2f);
  AddThump(b, 0.0, s.boomHz, s.boomHz * 0.4, 0.03, s.boomTau, s.boomGain);
  AddNoiseBurst(b, rng, 0.006, 0.012, s.tailTau, Biquad(Kind::LowPass, s.tailHz, 0.7), 0.9f);
  SoftClip(b, s.drive);
  Reverb({.size = 1.4f, .feedback = 0.78f, .damping = 0.45f, .wet = 0.18f}).Apply(b);
  return b;
}

// A rocket leaving the tube: ejection pop, then the motor's hiss falling away into the distance.
Buffer RocketShot() {
  Rng rng(610);
  const double len = 1.5;
  Buffer b(Samples(len), 0.0f);
  AddThump(b, 0.0, 95, 40, 0.05, 0.09, 0.9f);
  AddNoiseBurst(b, rng, 0.0, 0.001, 0.04, Biquad(Kind::LowPass, 1300, 0.8), 2.0f);
  Biquad hiss, rumble(Kind::LowPass, 320, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    if (i % 16 == 0) hiss.Set(Kind::BandPass, 900 + 2200 * std::exp(-t / 0.35), 0.9);
    const float env = AttackDecay(t - 0.015, 0.03, 0.38);
    const float n = rng.Bipolar();
    b[i] += env * (1.3f * hiss.Process(n) + 1.4f * rumble.Process(n));
  }
  SoftClip(b, 1.8f);
  Reverb({.size = 1.6f, .feedback = 0.75f, .damping = 0.5f, .wet = 0.15f}).Apply(b);
  return b;
}

// Trigger on an empty chamber: the hammer or striker falls with nothing behind it.
Buffer DryFire(uint32_t seed, double pitch, bool hollow) {
  Rng rng(seed);
  Buffer b(Samples(0.22), 0.0f);
  AddMetalClick(b, rng, 0.0, pitch * 1.25, 0.5f);
  AddMetalClick(b, rng, 0.028, pitch, 1.0f);
  if (hollow) AddThump(b, 0.028, 320, 210, 0.01, 0.025, 0.4f);  // the launcher's empty tube
  return b;
}

struct ReloadStep {
  double at;     // s
  double pitch;  // metal click pitch, 0 = no click
  float gain;
  double thumpHz;  // 0 = no thump
  double scrapeSeconds;  // sliding contact before the click, 0 = none
  double scrapeHz;
};

Buffer Reload(uint32_t seed, double seconds, std::initializer_list<ReloadStep> steps) {
  Rng rng(seed);
  Buffer b(Samples(seconds), 0.0f);
  for (const ReloadStep& s : steps) {
    if (s.scrapeSeconds > 0)
      AddScrape(b, rng, s.at - s.scrapeSeconds, s.at + 0.005, s.scrapeHz, 1.4, 0.9f * s.gain, 0.6f);
    if (s.pitch > 0) AddMetalClick(b, rng, s.at, s.pitch, s.gain);
    if (s.thumpHz > 0) AddThump(b, s.at, s.thumpHz, s.thumpHz * 0.7, 0.01, 0.02, 0.5f * s.gain);
  }
  Reverb({.size = 0.6f, .feedback = 0.5f, .damping = 0.5f, .wet = 0.1f}).Apply(b);
  return b;
}

// A humming energy beam: detuned buzzing saws (a beat of 1 Hz), a vibrato whine and crackle,
// every frequency a whole number of hertz in a one-second loop.
Buffer LaserBeam() {
  Rng rng(700);
  const std::size_t n = Samples(1.0);
  Buffer b(n);
  for (float& x : b) x = rng.Bipolar();
  Biquad sweep, crackle(Kind::HighPass, 3000, 0.7);
  ProcessCircular(b, [&](std::size_t i, float white) {
    const double t = TimeOf(i);
    auto saw = [&](double hz) { return Saw(WrapPhase(hz * t), hz / kSampleRate); };
    const float buzz = saw(110) + saw(111) + 0.6f * saw(220) + 0.5f * saw(331);
    // Vibrato of whole cycles keeps the whine's total phase a whole number per loop.
    const double whinePhase = 880 * t - 30.0 / (2 * kPi * 8) * std::cos(2 * kPi * 8 * t);
    const float whine = static_cast<float>(std::sin(2 * kPi * whinePhase));
    if (i % 16 == 0) sweep.Set(Kind::BandPass, 900 + 500 * std::sin(2 * kPi * 4 * t), 1.6);
    const float flutter = static_cast<float>(0.75 + 0.25 * std::sin(2 * kPi * 12 * t));
    const float spark = crackle.Process(white) * static_cast<float>(0.5 + 0.5 * std::sin(2 * kPi * 16 * t));
    return flutter * (sweep.Process(buzz) * 1.2f + 0.25f * whine) + 0.12f * spark;
  });
  return b;
}

// The grapple launcher: a pneumatic thunk, a hiss, the hook zipping away and the cable paying out.
Buffer GrappleShoot() {
  Rng rng(710);
  Buffer b(Samples(0.75), 0.0f);
  AddThump(b, 0.0, 160, 60, 0.02, 0.04, 0.9f);
  AddNoiseBurst(b, rng, 0.0, 0.001, 0.02, Biquad(Kind::LowPass, 900, 0.8), 1.6f);
  AddNoiseBurst(b, rng, 0.002, 0.003, 0.06, Biquad(Kind::HighPass, 2500, 0.7), 0.5f);
  AddMetalClick(b, rng, 0.0, 0.8, 0.6f);
  Biquad zip, whir(Kind::BandPass, 1300, 2.5);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    if (i % 16 == 0) zip.Set(Kind::BandPass, 1500 + 3500 * SmoothStep(t / 0.25), 3.0);
    const float n = rng.Bipolar();
    const float zipEnv = Gate(t, 0.01, 0.32, 0.02, 0.12);
    const float whirEnv = Gate(t, 0.05, 0.7, 0.05, 0.3) *
                          static_cast<float>(0.6 + 0.4 * std::sin(2 * kPi * (70 - 40 * t) * t));
    b[i] += 0.9f * zipEnv * zip.Process(n) + 0.5f * whirEnv * whir.Process(n);
  }
  return b;
}

}  // namespace

Buffer MakeExplosion(uint32_t seed, double size) {
  Rng rng(seed);
  const double len = 3.0 * size;
  Buffer b(Samples(len), 0.0f);
  // Crack of the detonation.
  AddNoiseBurst(b, rng, 0.0, 0.0003, 0.005, Biquad(Kind::HighPass, 1200, 0.7), 1.5f);
  // Low boom, deeper for bigger blasts.
  AddThump(b, 0.0, 75 / size, 28, 0.12, 0.4 * size, 0.55f);
  // Roar: broadband at first, its top falling as the blast expands.
  Biquad roar, rumble(Kind::LowPass, 160, 0.8);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    if (i % 16 == 0) roar.Set(Kind::LowPass, 250 + 6500 * std::exp(-t / (0.28 * size)), 0.8);
    const float n = rng.Bipolar();
    b[i] += 1.6f * AttackDecay(t, 0.004, 0.32 * size) * roar.Process(n) +
            2.2f * AttackDecay(t, 0.03, 0.8 * size) * rumble.Process(n);
  }
  // Debris and crackling embers, thinning out.
  const int bits = static_cast<int>(40 * size);
  for (int k = 0; k < bits; ++k) {
    const double t = 0.05 + 1.4 * size * std::pow(rng.Uniform(), 1.8);
    AddNoiseBurst(b, rng, t, 0.0003, rng.Range(0.002f, 0.008f),
                  Biquad(Kind::BandPass, rng.Range(1500, 5000), 1.5),
                  rng.Range(0.1f, 0.45f) * static_cast<float>(std::exp(-t / size)));
  }
  SoftClip(b, 2.2f);
  Reverb({.size = 1.8f, .feedback = 0.82f, .damping = 0.55f, .wet = 0.2f}).Apply(b);
  return b;
}

void AddWeaponSounds(std::vector<SoundRecipe>& out) {
  out.push_back({"pistol_shot", false, 0.9f, [] {
                   return Shot({600, 0.65, 1800, 0.003, 2600, 0.035, 180, 0.05, 0.45f, 950, 0.12, 2.5f});
                 }});
  out.push_back({"rifle_shot", false, 0.92f, [] {
                   return Shot({601, 0.95, 2500, 0.002, 3600, 0.05, 140, 0.08, 0.6f, 750, 0.22, 3.5f});
                 }});
  out.push_back({"rocket_shot", false, 0.9f, [] { return RocketShot(); }});

  out.push_back({"pistol_dry", false, 0.6f, [] { return DryFire(620, 1.2, false); }});
  out.push_back({"rifle_dry", false, 0.6f, [] { return DryFire(621, 0.9, false); }});
  out.push_back({"rocket_dry", false, 0.6f, [] { return DryFire(622, 0.65, true); }});

  // Magazine out, magazine in, slide racked back and released.
  out.push_back({"pistol_reload", false, 0.7f, [] {
                   return Reload(630, 0.95, {{0.02, 1.1, 0.7f, 0, 0, 0},
                                             {0.16, 0, 0.6f, 0, 0.12, 2600},
                                             {0.44, 0.8, 1.0f, 260, 0.08, 2200},
                                             {0.64, 1.0, 0.7f, 0, 0.07, 3000},
                                             {0.74, 1.3, 1.0f, 300, 0, 0}});
                 }});
  // Magazine out and in, bolt pulled and slammed home.
  out.push_back({"rifle_reload", false, 0.7f, [] {
                   return Reload(631, 1.4, {{0.02, 0.8, 0.7f, 0, 0, 0},
                                            {0.2, 0, 0.6f, 0, 0.15, 2000},
                                            {0.58, 0.7, 1.0f, 200, 0.1, 1800},
                                            {0.96, 0.9, 0.7f, 0, 0.08, 2500},
                                            {1.14, 0.75, 1.2f, 300, 0.06, 2800}});
                 }});
  // A new rocket slid down the tube, thunking home, then the latches.
  out.push_back({"rocket_reload", false, 0.7f, [] {
                   return Reload(632, 1.6, {{0.7, 0.5, 1.2f, 120, 0.55, 900},
                                            {1.12, 0.7, 0.8f, 0, 0, 0},
                                            {1.27, 0.9, 0.9f, 0, 0.05, 2400}});
                 }});

  out.push_back({"explosion", false, 0.92f, [] { return MakeExplosion(650, 1.0); }});
  out.push_back({"laser_beam", true, 0.6f, [] { return LaserBeam(); }});
  out.push_back({"grapple_shoot", false, 0.75f, [] { return GrappleShoot(); }});
}

}  // namespace soundgen
