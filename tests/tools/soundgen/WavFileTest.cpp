// Encoding: the exact header bytes and how out-of-range samples are stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/soundgen/WavFile.h"

using soundgen::WavFile;

TEST(WavFile, quantizing_rounds_to_nearest_and_clamps_out_of_range_samples_instead_of_wrapping) {
  // Full scale is 32767 on both sides, so -1 gives -32767 and -32768 is not used. 0.5 becomes
  // 16383.5 and rounds away from zero to 16384; 1e-5 becomes about 0.33 and rounds to 0.
  const std::vector<int16_t> pcm = WavFile::Quantize({0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.7f, -3.0f, 1e-5f});
  EXPECT_EQ(pcm, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767, 0}));
}

TEST(WavFile, encoding_writes_a_44_byte_little_endian_pcm_header_before_the_samples) {
  // The negative sample shows two's complement (-2 is FE FF) and 0x1234 shows the low byte first.
  const std::vector<uint8_t> bytes = WavFile::Encode({1, -2, 0x1234}, 22050);
  const std::vector<uint8_t> expected = {
      'R', 'I', 'F', 'F', 42, 0, 0, 0,  'W', 'A', 'V', 'E',             // RIFF, 36 + 6 data bytes
      'f', 'm', 't', ' ', 16, 0, 0, 0,  1, 0, 1, 0,                     // PCM, mono
      0x22, 0x56, 0, 0,   0x44, 0xAC, 0, 0,  2, 0, 16, 0,              // 22050 Hz, 44100 B/s, 2, 16
      'd', 'a', 't', 'a', 6, 0, 0, 0,                                   // data chunk
      1, 0, 0xFE, 0xFF, 0x34, 0x12};
  EXPECT_EQ(bytes, expected);
}
