// Cars, bikes, the cop siren, tyres on each ground, the helicopter and vehicle destruction.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/Recipes.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {

namespace {

using Kind = Biquad::Kind;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;

// Adds `shape` into the loop `b` starting at sample `at`, wrapping past the end to the start.
void AddWrapped(Buffer& b, std::size_t at, const Buffer& shape, float gain) {
  for (std::size_t j = 0; j < shape.size(); ++j) b[(at + j) % b.size()] += gain * shape[j];
}

// One cylinder firing heard through the exhaust: two damped resonances and a puff of noise.
Buffer FiringPulse(Rng& rng, double bodyHz, double bodyTau, double edgeHz, float puff) {
  Buffer p(Samples(bodyTau * 8), 0.0f);
  AddModes(p, 0.0, {{bodyHz, 1.0f, bodyTau}, {bodyHz * 2.8, 0.35f, bodyTau * 0.5}});
  AddNoiseBurst(p, rng, 0.0, 0.0005, bodyTau * 0.4, Biquad(Kind::LowPass, edgeHz, 0.8), puff);
  return p;
}

// An idling engine as a loop: firing pulses at a rate that fits the loop a whole number of
// times (with a little lope in timing and strength), plus the crank's low harmonics.
struct EngineShape {
  uint32_t seed;
  double loopSeconds;
  double firingHz;   // approximate pulse rate
  double bodyHz;     // exhaust resonance
  double bodyTau;    // s
  double edgeHz;     // brightness of the puff
  float puff;        // noise share
  float twin;        // 0 = even pulses, 1 = strongly alternating strong/weak (a twin)
  double toneHz;     // final low-pass corner
};

Buffer EngineIdle(const EngineShape& e) {
  Rng rng(e.seed);
  const std::size_t n = Samples(e.loopSeconds);
  const double fire = LoopFrequency(e.firingHz, n);
  const int pulses = static_cast<int>(std::lround(fire * e.loopSeconds));
  const double period = static_cast<double>(n) / pulses;
  Buffer b(n, 0.0f);
  for (int k = 0; k < pulses; ++k) {
    const double at = k * period + rng.Range(-0.03f, 0.03f) * period;
    const float strength = rng.Range(0.85f, 1.15f) * (k % 2 == 0 ? 1.0f : 1.0f - 0.5f * e.twin);
    const Buffer pulse = FiringPulse(rng, e.bodyHz * rng.Range(0.97f, 1.03f), e.bodyTau, e.edgeHz, e.puff);
    AddWrapped(b, static_cast<std::size_t>(std::lround(at + n)) % n, pulse, strength);
  }
  Buffer noise(n);
  for (float& x : noise) x = rng.Bipolar();
  Biquad tone(Kind::LowPass, e.toneHz, 0.7), hiss(Kind::BandPass, e.toneHz * 1.5, 0.8);
  ProcessCircular(b, [&](std::size_t i, float x) {
    const double t = TimeOf(i);
    // Crank harmonics: half the firing rate (unbalance) and the firing rate itself.
    const float crank = static_cast<float>(0.25 * std::sin(kTwoPi * fire * 0.5 * t) +
                                           0.2 * std::sin(kTwoPi * fire * t + 0.6));
    return tone.Process(x + 0.15f * crank) + 0.05f * hiss.Process(noise[i]);
  });
  SoftClip(b, 1.5f);
  return b;
}

// A tone whose frequency follows a periodic contour, closed to a whole number of cycles per loop.
// `contour(u)` gives Hz for u = 0..1 over the loop; returns the phase (cycles) at each sample.
template <class Contour>
std::vector<double> LoopPhase(std::size_t n, Contour contour) {
  std::vector<double> phase(n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) total += contour(static_cast<double>(i) / n) / kSampleRate;
  const double scale = std::max(1.0, std::round(total)) / total;
  double acc = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    phase[i] = acc;
    acc += scale * contour(static_cast<double>(i) / n) / kSampleRate;
  }
  return phase;
}

// The cop siren: a wail that rises to a high tone, holds, falls to the low tone and holds.
Buffer Siren() {
  const std::size_t n = Samples(3.0);
  const double low = 660, high = 1380;
  auto contour = [&](double u) {
    const double s = 0.5 - 0.5 * std::cos(kTwoPi * u);          // one rise and fall per loop
    return low + (high - low) * SmoothStep(SmoothStep(s));       // dwelling on both tones
  };
  const std::vector<double> phase = LoopPhase(n, contour);
  Buffer b(n, 0.0f);
  Biquad horn(Kind::BandPass, 1500, 0.6), top(Kind::LowPass, 4200, 0.7);
  ProcessCircular(b, [&](std::size_t i, float) {
    const double p = WrapPhase(phase[i]);
    const double dt = contour(static_cast<double>(i) / n) / kSampleRate;
    const float raw = 0.55f * Square(p, dt) + 0.45f * Saw(p, dt);
    return top.Process(0.6f * horn.Process(raw) + 0.25f * raw);
  });
  SoftClip(b, 1.4f);
  return b;
}

// The helicopter: blade slaps at a whole number per loop, the turbine's whine and the tail rotor.
Buffer HeliRotor() {
  Rng rng(820);
  const std::size_t n = Samples(2.0);
  const double slapHz = LoopFrequency(11.0, n);
  const int slaps = static_cast<int>(std::lround(slapHz * 2.0));
  Buffer b(n, 0.0f);
  for (int k = 0; k < slaps; ++k) {
    Buffer slap(Samples(0.08), 0.0f);
    AddNoiseBurst(slap, rng, 0.0, 0.006, 0.02, Biquad(Kind::BandPass, 520, 0.8), 2.5f);
    AddModes(slap, 0.0, {{62, 0.35f, 0.025}, {124, 0.15f, 0.015}});
    AddWrapped(b, static_cast<std::size_t>(k * n / static_cast<std::size_t>(slaps)), slap,
               rng.Range(0.9f, 1.1f));
  }
  Buffer noise(n);
  for (float& x : noise) x = rng.Bipolar();
  const double whine = LoopFrequency(1650, n), tail = LoopFrequency(slapHz * 5.5, n);
  Biquad air(Kind::LowPass, 1500, 0.7), tailBand(Kind::BandPass, 190, 1.5);
  ProcessCircular(b, [&](std::size_t i, float x) {
    const double t = TimeOf(i);
    const float swell = static_cast<float>(1.0 + 0.25 * std::sin(kTwoPi * slapHz * t));
    const float turbine = static_cast<float>(std::sin(kTwoPi * whine * t) +
                                             0.3 * std::sin(kTwoPi * 2 * whine * t + 1.0));
    const float rotorTail = tailBand.Process(Saw(WrapPhase(tail * t), tail / kSampleRate));
    return x + 0.03f * swell * turbine + 0.35f * rotorTail + 0.12f * air.Process(noise[i]);
  });
  SoftClip(b, 1.3f);
  return b;
}

// Tyres on the ground, as loops. Skids: rubber squeal (a tone drifting by whole cycles per loop)
// and grit; rolling: road rumble and texture.
struct TyreShape {
  uint32_t seed;
  float squeal;       // level of the tonal squeal (street high, pavement lower, grass none)
  double squealHz;    // its centre
  float grit;         // band-passed noise with a rough level
  double gritHz;
  float rumble;       // low-passed noise
  double rumbleHz;
  float rustle;       // high band with a granular level (grass)
  int joints;         // slab joints per loop (pavement thumps), 0 = none
};

Buffer Tyre(const TyreShape& s) {
  Rng rng(s.seed);
  const std::size_t n = Samples(2.0);
  const double loop = 2.0;
  Buffer b(n, 0.0f);
  for (int k = 0; k < s.joints; ++k) {
    Buffer thump(Samples(0.08), 0.0f);
    AddModes(thump, 0.0, {{85, 1.0f, 0.02}, {190, 0.4f, 0.012}});
    AddNoiseBurst(thump, rng, 0.0, 0.001, 0.008, Biquad(Kind::LowPass, 900, 0.8), 0.8f);
    const std::size_t at = (static_cast<std::size_t>(k) * n / static_cast<std::size_t>(s.joints) +
                            static_cast<std::size_t>(rng.Range(0, 400))) % n;
    AddWrapped(b, at, thump, 0.7f);
  }
  Buffer noise(n);
  for (float& x : noise) x = rng.Bipolar();
  auto squealPhase = [&](double t) {  // whole cycles per loop: the wobble terms integrate to 0
    return s.squealHz * t - 90 * loop / kTwoPi * std::cos(kTwoPi * t / loop) -
           40 * loop / (3 * kTwoPi) * std::cos(3 * kTwoPi * t / loop + 1.0);
  };
  const double centre = LoopFrequency(s.squealHz, n);
  Biquad squealBand, gritBand(Kind::BandPass, s.gritHz, 1.2), rumbleLow(Kind::LowPass, s.rumbleHz, 0.8);
  Biquad rustleBand(Kind::BandPass, 3200, 0.7);
  Biquad roughness(Kind::LowPass, 25, 0.7), grains(Kind::LowPass, 90, 0.7);
  ProcessCircular(b, [&](std::size_t i, float x) {
    const double t = TimeOf(i);
    const double u = kTwoPi * t / loop;
    const float w = noise[i];
    const float rough = std::max(0.0f, 1.0f + 5.0f * roughness.Process(noise[(i * 7) % n]));
    const float grain = std::max(0.0f, 12.0f * grains.Process(noise[(i * 13) % n]));
    float y = x;
    if (s.squeal > 0) {
      if (i % 16 == 0) squealBand.Set(Kind::BandPass, centre + 90 * std::sin(u), 25.0);
      const double p = squealPhase(t) * (centre / s.squealHz);
      const float chatter = static_cast<float>(0.75 + 0.25 * std::sin(13 * u));
      y += s.squeal * chatter *
           static_cast<float>(std::sin(kTwoPi * p) + 0.25 * std::sin(2 * kTwoPi * p + 0.5) +
                              6.0 * squealBand.Process(w));
    }
    const float sway = static_cast<float>(0.85 + 0.15 * std::sin(u + 0.3) + 0.05 * std::sin(3 * u));
    y += sway * (s.grit * rough * gritBand.Process(w) + s.rumble * rumbleLow.Process(w) +
                 s.rustle * grain * rustleBand.Process(w));
    return y;
  });
  return b;
}

// Metal and glass giving way: impact thump, crunch, crumpling clicks, glass and a sliding tail.
Buffer CarCrash() {
  Rng rng(840);
  Buffer b(Samples(1.7), 0.0f);
  AddThump(b, 0.0, 90, 38, 0.05, 0.12, 1.4f);
  AddNoiseBurst(b, rng, 0.0, 0.002, 0.12, Biquad(Kind::LowPass, 2500, 0.7), 2.4f);
  AddModes(b, 0.01, {{183, 0.35f, 0.25}, {412, 0.3f, 0.18}, {733, 0.25f, 0.14}, {1187, 0.15f, 0.1}});
  for (int k = 0; k < 26; ++k) {
    const double t = 0.35 * std::pow(rng.Uniform(), 1.5);
    AddMetalClick(b, rng, t, rng.Range(0.35f, 0.9f), rng.Range(0.3f, 0.8f) * static_cast<float>(1 - t));
  }
  AddNoiseBurst(b, rng, 0.015, 0.002, 0.06, Biquad(Kind::HighPass, 4200, 0.7), 0.8f);
  for (int k = 0; k < 36; ++k) {
    const double t = 0.02 + 0.75 * std::pow(rng.Uniform(), 2.0);
    const double f = rng.Range(3000, 8200);
    AddModes(b, t, {{f, rng.Range(0.08f, 0.22f), rng.Range(0.01f, 0.05f)},
                    {f * 1.37, 0.06f, 0.012}});
  }
  AddScrape(b, rng, 0.1, 1.0, 1300, 1.0, 0.5f, 0.8f, 0.7);
  SoftClip(b, 2.0f);
  Reverb({.size = 1.3f, .feedback = 0.72f, .damping = 0.5f, .wet = 0.15f}).Apply(b);
  return b;
}

// A bike going down: lighter thump, plastic cracking, a long scrape along the road, tinks.
Buffer BikeCrash() {
  Rng rng(841);
  Buffer b(Samples(1.5), 0.0f);
  AddThump(b, 0.0, 130, 55, 0.04, 0.07, 1.0f);
  AddNoiseBurst(b, rng, 0.0, 0.001, 0.03, Biquad(Kind::BandPass, 1400, 1.0), 2.2f);
  AddNoiseBurst(b, rng, 0.05, 0.001, 0.025, Biquad(Kind::BandPass, 1800, 1.2), 1.6f);
  for (int k = 0; k < 10; ++k) AddMetalClick(b, rng, 0.2 * rng.Uniform(), rng.Range(0.6f, 1.0f), 0.6f);
  AddScrape(b, rng, 0.08, 0.65, 2600, 1.2, 1.0f, 0.8f, 0.2);
  AddScrape(b, rng, 0.45, 1.25, 2300, 1.2, 0.55f, 0.9f, 0.6);
  for (double t : {0.32, 0.57, 0.78, 0.93}) AddMetalClick(b, rng, t, rng.Range(1.1f, 1.5f), 0.45f);
  SoftClip(b, 1.8f);
  Reverb({.size = 1.2f, .feedback = 0.7f, .damping = 0.5f, .wet = 0.12f}).Apply(b);
  return b;
}

// Nitro: a burst of gas, a whoosh rising in pitch, a turbo whine and the engine revving up.
struct BoostShape {
  uint32_t seed;
  double seconds;
  double whooshFrom, whooshTo;  // band centre, Hz
  double whineFrom, whineTo;    // Hz
  double revFrom, revTo;        // firing rate, Hz
};

Buffer Boost(const BoostShape& s) {
  Rng rng(s.seed);
  Buffer b(Samples(s.seconds), 0.0f);
  AddNoiseBurst(b, rng, 0.0, 0.004, 0.08, Biquad(Kind::HighPass, 1500, 0.7), 0.8f);
  Biquad whoosh, rev(Kind::LowPass, 900, 0.8), flame(Kind::LowPass, 260, 0.8);
  double whinePhase = 0.0, revPhase = 0.0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double k = SmoothStep(t / (s.seconds * 0.7));
    if (i % 16 == 0) whoosh.Set(Kind::BandPass, s.whooshFrom + (s.whooshTo - s.whooshFrom) * k, 1.4);
    const double whineHz = s.whineFrom + (s.whineTo - s.whineFrom) * k;
    const double revHz = s.revFrom + (s.revTo - s.revFrom) * k;
    const float env = Gate(t, 0.0, s.seconds - 0.02, 0.06, s.seconds * 0.3);
    const float n = rng.Bipolar();
    b[i] += env * (1.1f * whoosh.Process(n) + 0.1f * static_cast<float>(std::sin(kTwoPi * whinePhase)) +
                   0.35f * rev.Process(Saw(revPhase, revHz / kSampleRate)) + 0.7f * flame.Process(n));
    whinePhase = WrapPhase(whinePhase + whineHz / kSampleRate);
    revPhase = WrapPhase(revPhase + revHz / kSampleRate);
  }
  SoftClip(b, 1.5f);
  return b;
}

// A horn: one or two reedy tones through the horn's band, sounding while `gate` is open.
template <class GateFn>
Buffer Horn(double seconds, std::initializer_list<double> tonesHz, double bandHz, GateFn gate) {
  Buffer b(Samples(seconds), 0.0f);
  std::vector<double> phase(tonesHz.size(), 0.0);
  Biquad band(Kind::BandPass, bandHz, 0.6), top(Kind::LowPass, 4500, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) {
    float raw = 0.0f;
    std::size_t k = 0;
    for (double hz : tonesHz) {
      const double dt = hz / kSampleRate;
      raw += 0.6f * Square(phase[k], dt) + 0.4f * Saw(phase[k], dt);
      phase[k] = WrapPhase(phase[k] + dt);
      ++k;
    }
    const float g = gate(TimeOf(i));
    b[i] = g * top.Process(0.7f * band.Process(raw) + 0.2f * raw);
  }
  SoftClip(b, 1.6f);
  return b;
}

// Car door opening: handle, latch letting go, the seal unsticking and a faint hinge creak.
Buffer DoorOpen() {
  Rng rng(860);
  Buffer b(Samples(0.8), 0.0f);
  AddMetalClick(b, rng, 0.02, 0.8, 0.6f);
  AddThump(b, 0.12, 170, 110, 0.02, 0.02, 0.6f);
  AddMetalClick(b, rng, 0.12, 0.6, 1.0f);
  AddNoiseBurst(b, rng, 0.14, 0.004, 0.03, Biquad(Kind::LowPass, 600, 0.8), 1.2f);
  // Hinge creak: stick-slip pulses ringing the door skin.
  Buffer creak(b.size(), 0.0f);
  double t = 0.22;
  while (t < 0.62) {
    const std::size_t at = Samples(t);
    if (at < creak.size()) creak[at] = rng.Range(0.6f, 1.0f) * Gate(t, 0.22, 0.62, 0.08, 0.12);
    t += 1.0 / (60 + 50 * (t - 0.22) / 0.4);
  }
  Biquad ringA(Kind::BandPass, 1100, 6), ringB(Kind::BandPass, 2300, 8);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += 5.0f * (ringA.Process(creak[i]) + 0.6f * ringB.Process(creak[i]));
  Reverb({.size = 0.5f, .feedback = 0.5f, .damping = 0.5f, .wet = 0.1f}).Apply(b);
  return b;
}

// Car door closing: air pushed out, the heavy thud, the latch catching, the body rattling.
Buffer DoorClose() {
  Rng rng(861);
  Buffer b(Samples(0.7), 0.0f);
  Biquad air(Kind::LowPass, 500, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += 0.5f * Gate(TimeOf(i), 0.0, 0.095, 0.07, 0.01) * air.Process(rng.Bipolar());
  AddThump(b, 0.09, 75, 45, 0.02, 0.05, 0.3f);
  AddNoiseBurst(b, rng, 0.09, 0.002, 0.05, Biquad(Kind::LowPass, 350, 0.8), 2.6f);
  AddMetalClick(b, rng, 0.095, 0.6, 0.9f);
  AddMetalClick(b, rng, 0.112, 0.9, 0.4f);
  AddModes(b, 0.09, {{210, 0.15f, 0.05}, {530, 0.1f, 0.04}, {990, 0.06f, 0.03}});
  SoftClip(b, 1.5f);
  Reverb({.size = 0.6f, .feedback = 0.55f, .damping = 0.5f, .wet = 0.1f}).Apply(b);
  return b;
}

// A car blowing up: the big explosion with metal panels clanging, glass and the fire catching.
Buffer VehicleExplosion() {
  Buffer b = MakeExplosion(870, 1.35);
  Rng rng(871);
  AddNoiseBurst(b, rng, 0.01, 0.002, 0.07, Biquad(Kind::HighPass, 4000, 0.7), 0.7f);
  for (double t : {0.12, 0.5, 0.95, 1.6}) {
    const double f = rng.Range(300, 520);
    const float g = 0.4f * static_cast<float>(std::exp(-t / 1.5));
    AddModes(b, t, {{f, g, 0.25}, {f * 2.71, g * 0.7f, 0.18}, {f * 4.63, g * 0.5f, 0.12}, {f * 6.9, g * 0.3f, 0.08}});
  }
  Biquad fire(Kind::BandPass, 600, 0.7);
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] += 0.5f * Gate(TimeOf(i), 0.15, 3.1, 0.3, 1.6) * fire.Process(rng.Bipolar());
  return b;
}

}  // namespace

void AddVehicleSounds(std::vector<SoundRecipe>& out) {
  out.push_back({"car_engine_idle", true, 0.75f, [] {
                   return EngineIdle({800, 2.0, 27, 85, 0.012, 1200, 0.25f, 0.0f, 1500});
                 }});
  out.push_back({"car_crash", false, 0.92f, [] { return CarCrash(); }});
  out.push_back({"car_horn", false, 0.75f, [] {
                   return Horn(0.9, {415, 495}, 1600, [](double t) { return Gate(t, 0.0, 0.86, 0.01, 0.04); });
                 }});
  out.push_back({"car_boost", false, 0.8f, [] {
                   return Boost({850, 1.8, 500, 3200, 900, 2600, 45, 95});
                 }});
  out.push_back({"door_open", false, 0.7f, [] { return DoorOpen(); }});
  out.push_back({"door_close", false, 0.85f, [] { return DoorClose(); }});
  out.push_back({"siren", true, 0.7f, [] { return Siren(); }});

  out.push_back({"bike_engine_idle", true, 0.75f, [] {
                   return EngineIdle({801, 1.5, 23, 140, 0.008, 2400, 0.45f, 0.6f, 2600});
                 }});
  out.push_back({"bike_horn", false, 0.7f, [] {
                   return Horn(0.5, {620}, 2100, [](double t) {
                     return std::max(Gate(t, 0.0, 0.17, 0.008, 0.02), Gate(t, 0.24, 0.46, 0.008, 0.03));
                   });
                 }});
  out.push_back({"bike_crash", false, 0.9f, [] { return BikeCrash(); }});
  out.push_back({"bike_boost", false, 0.8f, [] {
                   return Boost({851, 1.5, 700, 4000, 1400, 3800, 70, 150});
                 }});

  //                               seed squeal  Hz   grit  Hz    rumble Hz   rustle joints
  out.push_back({"tyre_skid_street", true, 0.7f, [] { return Tyre({880, 0.7f, 1750, 0.6f, 2400, 0.5f, 180, 0.0f, 0}); }});
  out.push_back({"tyre_roll_street", true, 0.6f, [] { return Tyre({881, 0.0f, 1000, 0.15f, 2800, 1.6f, 200, 0.0f, 0}); }});
  out.push_back({"tyre_skid_grass", true, 0.7f, [] { return Tyre({882, 0.0f, 1000, 1.2f, 900, 1.2f, 140, 0.6f, 0}); }});
  out.push_back({"tyre_roll_grass", true, 0.6f, [] { return Tyre({883, 0.0f, 1000, 0.3f, 1800, 0.8f, 150, 0.9f, 0}); }});
  out.push_back({"tyre_roll_pavement", true, 0.6f, [] { return Tyre({884, 0.0f, 1000, 0.25f, 2000, 1.4f, 220, 0.0f, 8}); }});
  out.push_back({"tyre_skid_pavement", true, 0.7f, [] { return Tyre({885, 0.25f, 1250, 1.0f, 1100, 0.6f, 200, 0.0f, 0}); }});

  out.push_back({"heli_rotor", true, 0.8f, [] { return HeliRotor(); }});
  out.push_back({"vehicle_explosion", false, 0.92f, [] { return VehicleExplosion(); }});
}

}  // namespace soundgen
