#pragma once
// Building blocks the sound recipes share: sample-rate constants, envelopes, band-limited
// oscillators, buffer helpers, and impact pieces (thumps, filtered noise bursts, ringing modes).
//
// Loops are made seamless by construction: every periodic part has a whole number of cycles in
// the loop (LoopFrequency), and filters run over a loop with ProcessCircular, so their state at
// the first sample is the state the last sample left behind.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "tools/soundgen/Biquad.h"
#include "tools/soundgen/Rng.h"

namespace soundgen {

inline constexpr int kSampleRate = 22050;  // Hz, every generated file
using Buffer = std::vector<float>;         // mono samples, full scale = ±1

/// Number of samples in `seconds` (rounded to nearest, ≥ 0).
std::size_t Samples(double seconds);
/// Time of sample `i` in seconds.
inline double TimeOf(std::size_t i) { return static_cast<double>(i) / kSampleRate; }
/// The frequency nearest `approxHz` that repeats a whole number of times (≥ 1) in a loop of
/// `loopSamples` samples.
double LoopFrequency(double approxHz, std::size_t loopSamples);

/// exp(−t / tau) for t ≥ 0, 0 before.
float Decay(double t, double tau);
/// Linear rise over `attack` seconds, then exp(−(t − attack) / tau); 0 before t = 0.
float AttackDecay(double t, double attack, double tau);
/// 0 at x ≤ 0, 1 at x ≥ 1, smooth in between.
double SmoothStep(double x);
/// 1 inside start..end with smooth ramps of fadeIn / fadeOut seconds at the edges, 0 outside.
float Gate(double t, double start, double end, double fadeIn, double fadeOut);

/// Phase wrapped into 0..1.
double WrapPhase(double phase);
/// Band-limited sawtooth at `phase` (cycles, 0..1) advancing `dt` cycles per sample.
float Saw(double phase, double dt);
/// Band-limited square with the same arguments.
float Square(double phase, double dt);
/// Triangle (gentle enough not to need band limiting at the rates used).
float Triangle(double phase);

/// Adds `add` × gain into `into` starting at sample `offset`, growing nothing (clipped to size).
void Mix(Buffer& into, const Buffer& add, float gain, std::size_t offset = 0);
/// Scales so the largest magnitude is `peak` (silence stays silence).
void Normalize(Buffer& b, float peak);
/// tanh saturation: drive 1 = mild, 4 = heavy; keeps the level of small signals.
void SoftClip(Buffer& b, float drive);
/// Linear fade-in over the first `inSeconds` and fade-out over the last `outSeconds`.
void FadeEdges(Buffer& b, double inSeconds, double outSeconds);
/// Subtracts the mean (exact DC removal that keeps a loop periodic).
void RemoveMean(Buffer& b);
/// Runs one filter forward over the whole buffer.
void Filter(Buffer& b, Biquad filter);

/// Runs fn(i, x) → y over the buffer twice and keeps the second pass, so every stateful part
/// captured by fn starts the loop warmed up by its own end: the loop wraps without a seam.
template <class Fn>
void ProcessCircular(Buffer& b, Fn&& fn) {
  const Buffer in = b;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < in.size(); ++i) b[i] = fn(i, in[i]);
  }
}

/// Adds a sine that starts at f0 Hz and glides exponentially toward f1 (time constant
/// glideTau s), with amplitude exp(−t / tau), from `start` seconds on.
void AddThump(Buffer& b, double start, double f0, double f1, double glideTau, double tau,
              float gain);
/// Adds white noise through `filter` with AttackDecay(attack, tau), from `start` on.
void AddNoiseBurst(Buffer& b, Rng& rng, double start, double attack, double tau, Biquad filter,
                   float gain);

/// Adds friction noise between `start` and `end` seconds: band-passed noise whose level jitters
/// (roughness 0 = smooth hiss, 1 = grinding), a short smooth start and a fade of
/// `fadeOutSeconds` at the end (a sliding part slowing down fades longer).
void AddScrape(Buffer& b, Rng& rng, double start, double end, double centreHz, double q,
               float gain, float roughness, double fadeOutSeconds = 0.02);

/// One ringing partial of a struck object.
struct Mode {
  double freq;  // Hz
  float gain;   // linear
  double tau;   // decay time constant, s
};
/// Adds decaying sines (a struck metal or glass object) from `start` on.
void AddModes(Buffer& b, double start, std::initializer_list<Mode> modes);
/// Adds a metallic click: a very short band-passed noise tick plus ringing modes scaled by
/// `pitch` (1 = a small steel part).
void AddMetalClick(Buffer& b, Rng& rng, double start, double pitch, float gain);

}  // namespace soundgen
