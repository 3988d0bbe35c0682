/*
 * Turns float samples into 16-bit mono PCM, wraps them in a WAV header and puts bytes on disk.
 * Quantize and Encode work purely in memory. WriteFile fills a temporary file beside the target
 * and then renames it over the target, so a failed write leaves the old content in place.
 */
#include "tools/soundgen/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace soundgen {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first, as WAV requires: 0x12345678 goes out as 78 56 34 12.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
}  // namespace

std::vector<int16_t> WavFile::Quantize(const Buffer& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // NaN and infinities become silence, and the clamp keeps the scaled value within int16_t.
    const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    // -1 maps to -32767, so both signs scale alike; 0.5 gives 16383.5, which rounds to 16384.
    pcm[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
  }
  return pcm;
}

std::vector<uint8_t> WavFile::Encode(const std::vector<int16_t>& pcm, int sampleRate) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36. For 100 samples it is 36 +
  // 200 = 236.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);                                    // fmt chunk size
  Put16(out, 1);                                     // PCM
  Put16(out, 1);                                     // mono
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate) * 2); // bytes per second
  Put16(out, 2);                                     // bytes per frame
  Put16(out, 16);                                    // bits per sample
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
  return out;
}

void WavFile::WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path tmp = path;
  tmp += "." + std::to_string(getpid()) + ".tmp";  // build trees may run side by side
  {
    // The inner scope closes the stream, flushing it, before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot replace " + path.string());
  }
}

}  // namespace soundgen
