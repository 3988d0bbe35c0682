#pragma once
// Second-order filter section (the usual audio cookbook shapes), transposed direct form II.
// Coefficients may be changed between samples for sweeps; the state carries over.

namespace soundgen {

class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass, Peak };

  Biquad() = default;
  Biquad(Kind kind, double freqHz, double q, double gainDb = 0.0) { Set(kind, freqHz, q, gainDb); }

  /// Sets the shape. freqHz is clamped to 10 Hz..0.45 x sample rate; q > 0 (0.707 = flat);
  /// gainDb is used by Peak only. BandPass has 0 dB gain at its centre.
  void Set(Kind kind, double freqHz, double q, double gainDb = 0.0);
  /// Filters one sample.
  float Process(float x);
  /// Clears the state (not the coefficients).
  void Reset();

 private:
  double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;  // normalised so a0 = 1
  double z1_ = 0.0, z2_ = 0.0;                                  // filter state
};

}  // namespace soundgen
