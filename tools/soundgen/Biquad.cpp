/*
 * Turns a filter shape into five coefficients and runs samples through them. Set writes only
 * coefficients, Process and Reset only the two state values, so a sweep can call Set between
 * samples and keep the filter's memory.
 */
#include "tools/soundgen/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/Dsp.h"

namespace soundgen {

void Biquad::Set(Kind kind, double freqHz, double q, double gainDb) {
  const double f = std::clamp(freqHz, 10.0, 0.45 * kSampleRate);
  const double w = 2.0 * std::numbers::pi * f / kSampleRate;
  const double cw = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * std::max(q, 0.05));
  double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
  switch (kind) {
    case Kind::LowPass:
      b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2;
      a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
      break;
    case Kind::HighPass:
      b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2;
      a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
      break;
    case Kind::BandPass:
      b0 = alpha; b1 = 0; b2 = -alpha;
      a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
      break;
    case Kind::Peak: {
      // The gain at the centre is a squared, so 12 dB gives a = 1.995 and a factor of about 3.98.
      const double a = std::pow(10.0, gainDb / 40.0);
      b0 = 1 + alpha * a; b1 = -2 * cw; b2 = 1 - alpha * a;
      a0 = 1 + alpha / a; a1 = -2 * cw; a2 = 1 - alpha / a;
      break;
    }
  }
  b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
}

float Biquad::Process(float x) {
  const double in = x;
  const double y = b0_ * in + z1_;
  // Needs z2_ from the previous sample, so it must run before z2_ is replaced.
  z1_ = b1_ * in - a1_ * y + z2_;
  z2_ = b2_ * in - a2_ * y;
  return static_cast<float>(y);
}

void Biquad::Reset() { z1_ = z2_ = 0.0; }

}  // namespace soundgen
