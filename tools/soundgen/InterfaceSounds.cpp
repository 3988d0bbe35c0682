// The button click, pickups, the mission-passed jingle and the sting when the hero dies.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/Recipes.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {

namespace {

using Kind = Biquad::Kind;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Adds a note of harmonics 1..harmonics with amplitudes 1/h^tilt (none above 10 kHz), a soft
// attack, a light vibrato once it settles, and a release of `release` s after `length` s.
void AddNote(Buffer& b, double start, double length, double hz, float gain, int harmonics,
             double tilt, double release) {
  const std::size_t first = Samples(start);
  const std::size_t len = Samples(length + release * 7);
  double phase = 0.0;
  for (std::size_t j = 0; j < len && first + j < b.size(); ++j) {
    const double t = TimeOf(j);
    const double vib = 1.0 + 0.004 * SmoothStep((t - 0.2) / 0.2) * std::sin(kTwoPi * 5.2 * t);
    double v = 0.0;
    for (int h = 1; h <= harmonics && h * hz < 10000; ++h) {
      // Upper harmonics fade faster, so the note darkens as it rings.
      v += std::sin(kTwoPi * h * phase) / std::pow(h, tilt) * std::exp(-t * 0.8 * (h - 1));
    }
    const double env = std::min(1.0, t / 0.006) * (t < length ? 1.0 : std::exp(-(t - length) / release));
    b[first + j] += gain * static_cast<float>(v * env);
    phase = WrapPhase(phase + hz * vib / kSampleRate);
  }
}

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A crisp tick: a short bright noise snap over a small plastic resonance.
Buffer UiClick() {
  Rng rng(900);
  Buffer b(Samples(0.06), 0.0f);
  AddNoiseBurst(b, rng, 0.0, 0.0002, 0.002, Biquad(Kind::BandPass, 3200, 1.5), 2.0f);
  AddModes(b, 0.0, {{1800, 0.1f, 0.005}, {4100, 0.06f, 0.003}});
  AddThump(b, 0.0, 600, 400, 0.003, 0.004, 0.15f);
  return b;
}

// The classic two-note chime, a fourth apart, with a faint sparkle.
Buffer CoinPickup() {
  Buffer b(Samples(0.8), 0.0f);
  AddNote(b, 0.0, 0.07, Midi(83), 0.6f, 3, 1.6, 0.02);
  AddNote(b, 0.075, 0.05, Midi(88), 0.7f, 3, 1.6, 0.12);
  AddModes(b, 0.075, {{Midi(100), 0.06f, 0.05}, {Midi(107), 0.04f, 0.03}});
  return b;
}

// Picking up a gun: two metallic clacks over a soft thump, then a short rising confirmation.
Buffer WeaponPickup() {
  Rng rng(910);
  Buffer b(Samples(0.95), 0.0f);
  AddThump(b, 0.0, 110, 80, 0.05, 0.08, 0.5f);
  AddMetalClick(b, rng, 0.0, 0.7, 1.0f);
  AddMetalClick(b, rng, 0.11, 0.55, 1.2f);
  AddThump(b, 0.11, 220, 150, 0.01, 0.03, 0.5f);
  AddNote(b, 0.2, 0.08, Midi(79), 0.2f, 4, 2.0, 0.03);
  AddNote(b, 0.29, 0.1, Midi(86), 0.22f, 4, 2.0, 0.12);
  Reverb({.size = 0.8f, .feedback = 0.6f, .damping = 0.4f, .wet = 0.12f}).Apply(b);
  return b;
}

// A bright fanfare: a rising arpeggio landing on a held major chord over a bass note.
Buffer MissionPassed() {
  Buffer b(Samples(3.2), 0.0f);
  const int c5 = 72;
  AddNote(b, 0.0, 0.12, Midi(c5), 0.3f, 8, 1.1, 0.04);
  AddNote(b, 0.13, 0.12, Midi(c5 + 4), 0.3f, 8, 1.1, 0.04);
  AddNote(b, 0.26, 0.12, Midi(c5 + 7), 0.3f, 8, 1.1, 0.04);
  for (int interval : {0, 4, 7, 12}) AddNote(b, 0.42, 1.1, Midi(c5 + interval), 0.22f, 8, 1.1, 0.3);
  AddNote(b, 0.42, 1.1, Midi(c5 - 24), 0.3f, 6, 1.0, 0.3);
  Reverb({.size = 1.3f, .feedback = 0.8f, .damping = 0.35f, .wet = 0.22f}).Apply(b);
  return b;
}

// The death sting: a low boom under a diminished brass chord sagging in pitch and darkening.
Buffer Wasted() {
  Rng rng(920);
  Buffer b(Samples(2.9), 0.0f);
  AddThump(b, 0.0, 60, 30, 0.3, 0.4, 1.0f);
  Biquad brass, swell(Kind::LowPass, 200, 0.7);
  const double notes[] = {Midi(36), Midi(48), Midi(51), Midi(54)};
  double phase[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double t = TimeOf(i);
    const double sag = std::pow(2.0, -3.0 / 12.0 * SmoothStep(t / 2.2));  // down a minor third
    if (i % 16 == 0) brass.Set(Kind::LowPass, 300 + 1200 * std::exp(-t / 0.6), 1.2);
    float chord = 0.0f;
    for (int k = 0; k < 4; ++k) {
      const double dt = notes[k] * sag / kSampleRate;
      chord += (k == 0 ? 0.8f : 0.5f) * Saw(phase[k], dt);
      phase[k] = WrapPhase(phase[k] + dt * (1.0 + 0.002 * k));  // slight detune, a section not a synth
    }
    const float env = std::min(1.0f, static_cast<float>(t / 0.03)) * Decay(t, 1.1) * Gate(t, 0.0, 2.85, 0.0, 0.4);
    b[i] += env * brass.Process(chord) + 0.3f * Gate(t, 0.0, 2.0, 0.05, 1.2) * swell.Process(rng.Bipolar());
  }
  Reverb({.size = 1.6f, .feedback = 0.8f, .damping = 0.45f, .wet = 0.25f}).Apply(b);
  return b;
}

}  // namespace

void AddInterfaceSounds(std::vector<SoundRecipe>& out) {
  out.push_back({"ui_click", false, 0.6f, [] { return UiClick(); }});
  out.push_back({"coin_pickup", false, 0.7f, [] { return CoinPickup(); }});
  out.push_back({"weapon_pickup", false, 0.75f, [] { return WeaponPickup(); }});
  out.push_back({"mission_passed", false, 0.8f, [] { return MissionPassed(); }});
  out.push_back({"wasted", false, 0.85f, [] { return Wasted(); }});
}

}  // namespace soundgen
