#pragma once
// 16-bit PCM mono WAV encoding and safe file replacement.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/soundgen/Dsp.h"

namespace soundgen {

class WavFile {
 public:
  /// Samples as 16-bit integers: ±1 maps to ±32767, rounded to nearest; values beyond ±1 are
  /// clamped (never wrapped round).
  static std::vector<int16_t> Quantize(const Buffer& samples);
  /// A complete RIFF/WAVE file (44-byte header, PCM, mono, 16 bits, little-endian).
  static std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm, int sampleRate);
  /// Writes `bytes` to `path` through a temporary file renamed into place, so a reader never
  /// sees half a file. Throws std::runtime_error naming the path on failure.
  static void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
};

}  // namespace soundgen
