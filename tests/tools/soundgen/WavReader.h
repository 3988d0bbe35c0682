#pragma once
// Reads the WAV files soundgen writes, independently of its encoder, so the tests check the
// bytes on disk rather than the writer's own idea of them.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace soundgen::test {

struct WavView {
  std::vector<uint8_t> bytes;  // the whole file
  std::string error;           // empty when the header is valid and consistent
  uint16_t format = 0, channels = 0, bitsPerSample = 0, blockAlign = 0;
  uint32_t sampleRate = 0, byteRate = 0, riffSize = 0, dataSize = 0;
  std::vector<float> samples;  // full scale ±1 (÷ 32767)
};

inline uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint16_t Le16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline WavView ReadWav(const std::filesystem::path& p) {
  WavView w;
  w.bytes = ReadBytes(p);
  const auto& b = w.bytes;
  auto tag = [&](std::size_t at) { return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4); };
  if (b.size() < 44) { w.error = "shorter than a header"; return w; }
  if (tag(0) != "RIFF" || tag(8) != "WAVE" || tag(12) != "fmt " || tag(36) != "data") {
    w.error = "chunk tags out of place";
    return w;
  }
  w.riffSize = Le32(b, 4);
  w.format = Le16(b, 20);
  w.channels = Le16(b, 22);
  w.sampleRate = Le32(b, 24);
  w.byteRate = Le32(b, 28);
  w.blockAlign = Le16(b, 32);
  w.bitsPerSample = Le16(b, 34);
  w.dataSize = Le32(b, 40);
  if (Le32(b, 16) != 16) w.error = "fmt chunk is not 16 bytes";
  else if (w.riffSize != b.size() - 8) w.error = "RIFF size disagrees with the file size";
  else if (w.dataSize != b.size() - 44) w.error = "data size disagrees with the file size";
  else if (w.byteRate != w.sampleRate * w.blockAlign) w.error = "byte rate != rate x block";
  else if (w.blockAlign != w.channels * w.bitsPerSample / 8) w.error = "block align != channels x bytes";
  if (!w.error.empty()) return w;
  for (std::size_t at = 44; at + 1 < b.size(); at += 2)
    w.samples.push_back(static_cast<int16_t>(Le16(b, at)) / 32767.0f);
  return w;
}

// A fresh empty folder under the system temp folder, removed when the object goes.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() / ("soundgen_test_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace soundgen::test
