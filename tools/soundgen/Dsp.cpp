/*
 * Supplies the arithmetic under the sound recipes: timing, envelopes, oscillators, whole-buffer
 * edits and generators for impact sounds. The generators turn seconds into a sample index and add
 * enveloped samples to what the buffer holds, so pieces can overlap, and whatever falls past its
 * end is dropped. Oscillators keep no phase of their own: the caller advances it and wraps it into
 * 0..1. Noise is drawn from the caller's Rng, so the order of calls affects the result.
 */
#include "tools/soundgen/Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Polynomial correction that removes most aliasing from a hard step at phase 0.
double PolyBlep(double t, double dt) {
  // In the first sample after the step the correction runs from -1 to 0, and in the last one
  // before it from 0 to 1. For Saw at phase 0 this gives -1 + 1 = 0, the middle of the jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

std::size_t Samples(double seconds) {
  return seconds <= 0 ? 0 : static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double LoopFrequency(double approxHz, std::size_t loopSamples) {
  const double loopSeconds = static_cast<double>(loopSamples) / kSampleRate;
  // For 100.3 Hz in 11025 samples (0.5 s), 50.15 cycles round to 50, giving 100 Hz. loopSamples
  // must not be zero, as the loop length is a divisor below.
  const double cycles = std::max(1.0, std::round(approxHz * loopSeconds));
  return cycles / loopSeconds;
}

float Decay(double t, double tau) { return t < 0 ? 0.0f : static_cast<float>(std::exp(-t / tau)); }

float AttackDecay(double t, double attack, double tau) {
  if (t < 0) return 0.0f;
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / tau));
}

double SmoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

float Gate(double t, double start, double end, double fadeIn, double fadeOut) {
  if (t <= start || t >= end) return 0.0f;
  double g = 1.0;
  if (fadeIn > 0) g = std::min(g, SmoothStep((t - start) / fadeIn));
  if (fadeOut > 0) g = std::min(g, SmoothStep((end - t) / fadeOut));
  return static_cast<float>(g);
}

double WrapPhase(double phase) { return phase - std::floor(phase); }

float Saw(double phase, double dt) {
  return static_cast<float>(2.0 * phase - 1.0 - PolyBlep(phase, dt));
}

float Square(double phase, double dt) {
  double v = phase < 0.5 ? 1.0 : -1.0;
  v += PolyBlep(phase, dt);
  // The falling step sits at half a cycle; shifting the phase by 0.5 moves it to 0, where PolyBlep
  // expects it, and the minus sign fits its downward direction.
  v -= PolyBlep(WrapPhase(phase + 0.5), dt);
  return static_cast<float>(v);
}

float Triangle(double phase) { return static_cast<float>(1.0 - 4.0 * std::abs(phase - 0.5)); }

void Mix(Buffer& into, const Buffer& add, float gain, std::size_t offset) {
  for (std::size_t i = 0; i < add.size() && offset + i < into.size(); ++i)
    into[offset + i] += add[i] * gain;
}

void Normalize(Buffer& b, float peak) {
  float m = 0.0f;
  for (float x : b) m = std::max(m, std::abs(x));
  if (m <= 0.0f) return;
  const float k = peak / m;
  for (float& x : b) x *= k;
}

void SoftClip(Buffer& b, float drive) {
  // Dividing by drive keeps quiet samples near their level and bounds the output at 1 / drive, so
  // drive 2 stays within ±0.5.
  for (float& x : b) x = std::tanh(x * drive) / drive;
}

void FadeEdges(Buffer& b, double inSeconds, double outSeconds) {
  const std::size_t n = b.size();
  const std::size_t in = std::min(n, Samples(inSeconds));
  const std::size_t out = std::min(n, Samples(outSeconds));
  for (std::size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (std::size_t i = 0; i < out; ++i) b[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void RemoveMean(Buffer& b) {
  if (b.empty()) return;
  double sum = 0.0;
  for (float x : b) sum += x;
  const float mean = static_cast<float>(sum / static_cast<double>(b.size()));
  for (float& x : b) x -= mean;
}

void Filter(Buffer& b, Biquad filter) {
  for (float& x : b) x = filter.Process(x);
}

void AddThump(Buffer& b, double start, double f0, double f1, double glideTau, double tau,
              float gain) {
  const std::size_t first = Samples(start);
  // After nine time constants the level is exp(-9), about 0.00012 or -78 dB, so little is lost by
  // stopping here.
  const std::size_t len = Samples(tau * 9.0);
  double phase = 0.0;
  for (std::size_t j = 0; j < len && first + j < b.size(); ++j) {
    const double t = TimeOf(j);
    const double f = f1 + (f0 - f1) * std::exp(-t / glideTau);
    b[first + j] += gain * static_cast<float>(std::sin(kTwoPi * phase)) * AttackDecay(t, 0.001, tau);
    // Phase is summed step by step because the frequency changes; the sine of f times t would be
    // off pitch during the glide.
    phase = WrapPhase(phase + f / kSampleRate);
  }
}

void AddNoiseBurst(Buffer& b, Rng& rng, double start, double attack, double tau, Biquad filter,
                   float gain) {
  const std::size_t first = Samples(start);
  const std::size_t len = Samples(attack + tau * 9.0);
  for (std::size_t j = 0; j < len && first + j < b.size(); ++j) {
    const float env = AttackDecay(TimeOf(j), attack, tau);
    // The envelope is applied before the filter, so the filter also smooths the attack and can
    // ring on after the noise fades.
    b[first + j] += gain * filter.Process(rng.Bipolar() * env);
  }
}

void AddScrape(Buffer& b, Rng& rng, double start, double end, double centreHz, double q,
               float gain, float roughness, double fadeOutSeconds) {
  Biquad band(Biquad::Kind::BandPass, centreHz, q);
  Biquad smooth(Biquad::Kind::LowPass, 60.0, 0.7);  // turns raw jitter into a grinding level
  // A scrape of 0.04 s gets a start ramp of 0.01 s instead of 0.02, and its end fade is held to
  // the 0.03 s that remain.
  const double edge = std::min(0.02, (end - start) / 4);
  const double fadeOut = std::min(fadeOutSeconds, end - start - edge);
  for (std::size_t i = Samples(start); i < Samples(end) && i < b.size(); ++i) {
    const float jitter = 1.0f + roughness * 3.0f * smooth.Process(rng.Bipolar());
    const float env = Gate(TimeOf(i), start, end, edge, fadeOut) * std::max(0.0f, jitter);
    b[i] += gain * band.Process(rng.Bipolar() * env);
  }
}

void AddModes(Buffer& b, double start, std::initializer_list<Mode> modes) {
  const std::size_t first = Samples(start);
  for (const Mode& m : modes) {
    const std::size_t len = Samples(m.tau * 9.0);
    for (std::size_t j = 0; j < len && first + j < b.size(); ++j) {
      const double t = TimeOf(j);
      b[first + j] += m.gain * static_cast<float>(std::sin(kTwoPi * m.freq * t)) *
                      AttackDecay(t, 0.0005, m.tau);
    }
  }
}

void AddMetalClick(Buffer& b, Rng& rng, double start, double pitch, float gain) {
  AddNoiseBurst(b, rng, start, 0.0002, 0.0015, Biquad(Biquad::Kind::BandPass, 4500 * pitch, 0.9),
                gain * 1.6f);
  // One factor shared by all four modes keeps their ratios, so repeated clicks vary in pitch but
  // still sound like the same part.
  const double detune = rng.Range(0.97f, 1.03f);
  AddModes(b, start,
           {{2150 * pitch * detune, 0.30f * gain, 0.012},
            {3420 * pitch * detune, 0.22f * gain, 0.009},
            {5230 * pitch * detune, 0.14f * gain, 0.006},
            {1240 * pitch * detune, 0.12f * gain, 0.018}});
}

}  // namespace soundgen
