// Footsteps, punches, air swooshes, death cries and the wind heard while gliding.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/soundgen/Recipes.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {

namespace {

using Kind = Biquad::Kind;
constexpr double kPi = std::numbers::pi;

// A shoe on hard ground: heel impact, a gritty scuff, then the lighter toe contact.
Buffer Footstep(int variant) {
  Rng rng(100 + static_cast<uint32_t>(variant));
  Buffer b(Samples(0.32), 0.0f);
  const double v = variant;
  AddNoiseBurst(b, rng, 0.0, 0.002, 0.022, Biquad(Kind::LowPass, 320 + 45 * v, 0.9), 1.4f);
  AddThump(b, 0.0, 120 - 6 * v, 60, 0.02, 0.028, 0.35f);
  AddNoiseBurst(b, rng, 0.010 + 0.004 * v, 0.004, 0.03,
                Biquad(Kind::BandPass, 1900 + 350 * v, 1.1), 0.9f);
  const double toe = 0.07 + 0.012 * v;
  AddNoiseBurst(b, rng, toe, 0.002, 0.014, Biquad(Kind::LowPass, 520 + 40 * v, 0.9), 0.7f);
  AddNoiseBurst(b, rng, toe + 0.004, 0.003, 0.02, Biquad(Kind::BandPass, 3000 + 200 * v, 1.3), 0.45f);
  // Loose grit under the sole.
  for (int g = 0; g < 7; ++g) {
    const double t = rng.Range(0.005f, 0.14f);
    AddNoiseBurst(b, rng, t, 0.0003, 0.003, Biquad(Kind::BandPass, rng.Range(3500, 6500), 2.0),
                  rng.Range(0.15f, 0.35f));
  }
  return b;
}

// Fist on body: skin slap, a dull body thud and a short falling thump.
Buffer PunchHit(int variant) {
  Rng rng(200 + static_cast<uint32_t>(variant));
  Buffer b(Samples(0.4), 0.0f);
  const double v = variant;
  AddNoiseBurst(b, rng, 0.0, 0.0005, 0.004, Biquad(Kind::HighPass, 1400 + 300 * v, 0.7), 1.0f);
  AddNoiseBurst(b, rng, 0.0, 0.001, 0.03 + 0.006 * v, Biquad(Kind::LowPass, 800 + 250 * v, 1.0), 2.2f);
  AddThump(b, 0.0, 170 - 20 * v, 55, 0.03, 0.04 + 0.01 * v, 0.25f);
  for (int c = 0; c < 3; ++c)
    AddNoiseBurst(b, rng, rng.Range(0.002f, 0.02f), 0.0005, 0.006,
                  Biquad(Kind::BandPass, rng.Range(900, 2500), 1.5), 0.5f);
  SoftClip(b, 2.0f);
  Reverb({.size = 0.5f, .feedback = 0.55f, .damping = 0.5f, .wet = 0.12f}).Apply(b);
  return b;
}

// Air cut by a fast limb: noise through a band whose centre rises and falls with the speed.
Buffer Swoosh(int variant) {
  Rng rng(300 + static_cast<uint32_t>(variant));
  const double v = variant;
  const double dur = 0.26 + 0.07 * v;
  Buffer b(Samples(dur + 0.05), 0.0f);
  Biquad wide, narrow;
  const double low = 350, high = 1600 + 450 * v;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double u = std::clamp(TimeOf(i) / dur, 0.0, 1.0);
    const double speed = std::pow(std::sin(kPi * std::pow(u, 0.75)), 1.6);
    if (i % 16 == 0) {
      wide.Set(Kind::BandPass, low + (high - low) * speed, 1.1);
      narrow.Set(Kind::BandPass, 1.4 * (low + (high - low) * speed), 4.0);
    }
    const float n = rng.Bipolar();
    b[i] = static_cast<float>(speed) * (wide.Process(n) + 0.35f * narrow.Process(n));
  }
  return b;
}

// Linear interpolation through (x, y) points sorted by x.
double Interp(const std::vector<std::pair<double, double>>& pts, double x) {
  auto prev = pts.front();
  if (x <= prev.first) return prev.second;
  for (const auto& p : pts) {
    if (x <= p.first) {
      const double k = (x - prev.first) / std::max(1e-9, p.first - prev.first);
      return prev.second + (p.second - prev.second) * k;
    }
    prev = p;
  }
  return prev.second;
}

struct Vowel {
  double f1, f2, f3;  // formant centres, Hz
};

// A cry: a jittery glottal buzz and breath through three formants that glide between vowels.
struct Cry {
  uint32_t seed;
  double seconds;
  std::vector<std::pair<double, double>> pitch;  // (fraction of length, Hz), sorted
  Vowel from, to;                                          // vowel at the start and at the end
  double vowelShift;                                       // fraction of length where the glide ends
  float breath;                                            // aspiration noise level, 0..1
};

Buffer DeathCry(const Cry& c) {
  Rng rng(c.seed);
  Buffer b(Samples(c.seconds + 0.1), 0.0f);
  Biquad f1, f2, f3, tilt(Kind::LowPass, 1800, 0.7);
  Biquad jitter(Kind::LowPass, 18, 0.7);
  double phase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double u = std::min(1.0, TimeOf(i) / c.seconds);
    const double wobble = 1.0 + 0.04 * jitter.Process(rng.Bipolar()) * 4.0 +
                          0.012 * std::sin(2 * kPi * 5.5 * TimeOf(i));
    const double f0 = Interp(c.pitch, u) * wobble;
    if (i % 16 == 0) {
      const double k = SmoothStep(u / c.vowelShift);
      const Vowel v{c.from.f1 + (c.to.f1 - c.from.f1) * k, c.from.f2 + (c.to.f2 - c.from.f2) * k,
                    c.from.f3 + (c.to.f3 - c.from.f3) * k};
      f1.Set(Kind::BandPass, v.f1, v.f1 / 90);
      f2.Set(Kind::BandPass, v.f2, v.f2 / 110);
      f3.Set(Kind::BandPass, v.f3, v.f3 / 150);
    }
    const double dt = f0 / kSampleRate;
    const float buzz = tilt.Process(Saw(phase, dt));
    phase = WrapPhase(phase + dt);
    const float src = buzz + c.breath * rng.Bipolar();
    const float env = static_cast<float>(SmoothStep(u / 0.06) * (1.0 - SmoothStep((u - 0.55) / 0.45)));
    b[i] = env * (1.0f * f1.Process(src) + 0.7f * f2.Process(src) + 0.35f * f3.Process(src));
  }
  Reverb({.size = 0.8f, .feedback = 0.6f, .damping = 0.4f, .wet = 0.12f}).Apply(b);
  return b;
}

// Rushing air while gliding: two bands of pink noise whose centres and level drift in gusts,
// every drift a whole number of cycles in the loop.
Buffer WindLoop() {
  Rng rng(400);
  const std::size_t n = Samples(4.0);
  Buffer b(n);
  for (float& x : b) x = rng.Bipolar();
  const double loop = static_cast<double>(n) / kSampleRate;
  Biquad body, whistle;
  double p0 = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;  // pink noise filter state
  ProcessCircular(b, [&](std::size_t i, float white) {
    const double t = TimeOf(i) / loop * 2 * kPi;  // one turn per loop
    // Pink noise (a fixed sum of one-pole filters, about −3 dB per octave).
    p0 = 0.99886 * p0 + white * 0.0555179;
    p1 = 0.99332 * p1 + white * 0.0750759;
    p2 = 0.96900 * p2 + white * 0.1538520;
    p3 = 0.86650 * p3 + white * 0.3104856;
    p4 = 0.55000 * p4 + white * 0.5329522;
    p5 = -0.7616 * p5 - white * 0.0168980;
    const float pink = static_cast<float>((p0 + p1 + p2 + p3 + p4 + p5 + p6 + white * 0.5362) * 0.11);
    p6 = white * 0.115926;
    if (i % 16 == 0) {
      body.Set(Kind::BandPass, 420 + 240 * std::sin(t) + 110 * std::sin(3 * t + 1.3), 0.7);
      whistle.Set(Kind::BandPass, 1150 + 260 * std::sin(2 * t + 0.4), 9.0);
    }
    const double gust = 0.62 + 0.28 * std::sin(2 * t + 0.7) + 0.1 * std::sin(5 * t + 2.1);
    return static_cast<float>(gust) * (body.Process(pink) + 0.5f * whistle.Process(pink) * static_cast<float>(gust));
  });
  return b;
}

}  // namespace

void AddCharacterSounds(std::vector<SoundRecipe>& out) {
  for (int v = 1; v <= 4; ++v)
    out.push_back({"footstep_" + std::to_string(v), false, 0.7f, [v] { return Footstep(v); }});
  for (int v = 1; v <= 3; ++v)
    out.push_back({"punch_hit_" + std::to_string(v), false, 0.88f, [v] { return PunchHit(v); }});
  for (int v = 1; v <= 3; ++v)
    out.push_back({"swoosh_" + std::to_string(v), false, 0.6f, [v] { return Swoosh(v); }});

  const Vowel a{730, 1090, 2440}, o{570, 840, 2410}, u{320, 870, 2240}, ae{660, 1720, 2410};
  out.push_back({"death_1", false, 0.8f, [=] {
                   return DeathCry({500, 1.0, {{0, 170}, {0.15, 260}, {0.45, 230}, {1, 120}}, a, o, 1.0, 0.12f});
                 }});
  out.push_back({"death_2", false, 0.8f, [=] {
                   return DeathCry({501, 0.75, {{0, 300}, {0.2, 385}, {1, 215}}, ae, a, 0.8, 0.2f});
                 }});
  out.push_back({"death_3", false, 0.8f, [=] {
                   return DeathCry({502, 1.2, {{0, 150}, {0.3, 178}, {1, 85}}, u, a, 0.9, 0.28f});
                 }});
  out.push_back({"wind_loop", true, 0.6f, [] { return WindLoop(); }});
}

}  // namespace soundgen
