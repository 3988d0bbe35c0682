#pragma once
// Small comb-and-allpass room, enough to give jingles and explosions a tail that does not stop dead.

#include <vector>

#include "tools/soundgen/Dsp.h"

namespace soundgen {

class Reverb {
 public:
  struct Settings {
    float size = 1.0f;      // delay-length scale, 0.5..2 (1 ≈ a mid-sized room)
    float feedback = 0.8f;  // comb feedback 0..0.95: longer tail when higher
    float damping = 0.3f;   // 0..1: share of high frequencies lost per echo
    float wet = 0.25f;      // 0..1: share of the reverberated signal in the output
  };

  explicit Reverb(Settings settings);

  /// Reverberates the buffer in place. The buffer should already hold room for the tail.
  void Apply(Buffer& b);

 private:
  struct Line {
    std::vector<float> data;  // circular delay memory
    std::size_t pos = 0;      // next read/write index
    float lowState = 0.0f;    // damping filter state (combs only)
  };

  Settings settings_;
  std::vector<Line> combs_;
  std::vector<Line> allpasses_;
};

}  // namespace soundgen
