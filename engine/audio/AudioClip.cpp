/*
 * Makes sound clips from a function sampled in code, from WAV bytes in memory, or from WAV files
 * in the content folders, all ending as 16-bit samples. LoadAsset asks the registry filled by
 * Synthesize first, then goes through LoadWav to ParseWav. Bad input comes back as null with a
 * text built by Fail, and LoadAsset turns that text into a log line.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

namespace engine {
namespace {

// The local static is built on first use, so no initialization order matters. The map shares
// ownership, so a registered clip stays alive while no source uses it.
std::map<std::string, std::shared_ptr<AudioClip>>& Synthesized() {
  static std::map<std::string, std::shared_ptr<AudioClip>> clips;
  return clips;
}

// Assembles little-endian bytes one by one, so p needs no alignment: 44 AC 00 00 (hex) gives
// 44100. The top byte is cast first because shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::shared_ptr<AudioClip> Fail(const std::string& label, const std::string& why, std::string* error) {
  if (error) *error = label + ": " + why;
  return nullptr;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Synthesize(const std::string& name, float seconds,
                                                 const std::function<float(float)>& fn, int frequency) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->frequency = std::max(1, frequency);
  clip->channels = 1;
  // Rounds because a float duration can land just under a whole sample: 0.7 s at 22050 Hz computes
  // to slightly less than 15435. Negative durations give an empty clip.
  const int n = std::max(0, static_cast<int>(std::lround(static_cast<double>(seconds) * clip->frequency)));
  clip->samples.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float v = std::clamp(fn(static_cast<float>(i) / static_cast<float>(clip->frequency)), -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends inside int16: 1 gives 32767 and -1 gives -32767.
    clip->samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  // A reused name replaces the entry, while holders of the old pointer keep the old clip.
  Synthesized()[name] = clip;
  AssetLoader<AudioClip>::Put(name, clip);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FindSynthesized(const std::string& name) {
  auto it = Synthesized().find(name);
  return it == Synthesized().end() ? nullptr : it->second;
}

std::shared_ptr<AudioClip> AudioClip::ParseWav(const std::vector<uint8_t>& b, const std::string& label, std::string* error) {
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return Fail(label, "not a RIFF/WAVE file", error);
  int format = 0, channels = 0, rate = 0, bits = 0;
  bool haveFmt = false;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::string id(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4);
    const size_t size = U32(&b[pos + 4]);
    const size_t body = pos + 8;
    if (body + size > b.size()) {
      if (id != "data") return Fail(label, "chunk '" + id + "' runs past the end of the file", error);
      dataSize = b.size() - body;  // a truncated data chunk: keep what is there
      data = &b[body];
      break;
    }
    if (id == "fmt ") {
      if (size < 16) return Fail(label, "the fmt chunk is too short", error);
      format = U16(&b[body]);
      channels = U16(&b[body + 2]);
      rate = static_cast<int>(U32(&b[body + 4]));
      bits = U16(&b[body + 14]);
      if (format == 0xFFFE && size >= 26) format = U16(&b[body + 24]);  // WAVE_FORMAT_EXTENSIBLE: sub-format
      haveFmt = true;
    } else if (id == "data") {
      data = &b[body];
      dataSize = size;
    }
    // Also steps over chunks with other ids. A 5-byte chunk at 12 has its body at 20, so the next
    // header is at 26.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  // Checked after the loop, so the fmt chunk need not come before the data chunk. The channel and
  // bit checks also keep bytesPerFrame below from being zero.
  if (!haveFmt) return Fail(label, "no fmt chunk", error);
  if (format != 1) return Fail(label, "compressed audio (format " + std::to_string(format) + ") is not supported; use PCM", error);
  if (channels != 1 && channels != 2) return Fail(label, std::to_string(channels) + " channels: only mono and stereo are supported", error);
  if (bits != 8 && bits != 16) return Fail(label, std::to_string(bits) + "-bit samples: only 8 and 16 bit are supported", error);
  if (rate <= 0) return Fail(label, "sample rate " + std::to_string(rate) + " is invalid", error);
  if (!data) return Fail(label, "no data chunk", error);

  auto clip = std::make_shared<AudioClip>();
  clip->frequency = rate;
  clip->channels = channels;
  const size_t bytesPerFrame = static_cast<size_t>(channels * bits / 8);
  // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames, so 4
  // samples.
  const size_t frames = dataSize / bytesPerFrame;
  clip->samples.resize(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < clip->samples.size(); ++i) {
    // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512. 16-bit samples are already signed and only need reassembling.
    clip->samples[i] = bits == 8 ? static_cast<int16_t>((static_cast<int>(data[i]) - 128) * 256)
                                 : static_cast<int16_t>(U16(data + 2 * i));
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path, "cannot open the file", error);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto clip = ParseWav(bytes, path, error);
  if (clip) clip->name = std::filesystem::path(path).stem().string();
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& name) {
  // Comes before the name check and the disk lookup, so a synthesized clip hides a file of the
  // same name.
  if (auto clip = FindSynthesized(name)) return clip;
  // Hand-made sounds in content/sounds/, the synthesized set in content/generated/sounds/.
  // Names are plain names: no path parts, so a setting cannot point outside the folders.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  std::string path = ContentPath("sounds/" + name + ".wav");
  if (!std::filesystem::exists(path)) path = ContentPath("generated/sounds/" + name + ".wav");
  if (!std::filesystem::exists(path)) return nullptr;  // the asset loader logs "asset not found"
  std::string error;
  auto clip = LoadWav(path, &error);
  if (!clip) Log::Error("audio clip '" + name + "': " + error);
  else clip->name = name;
  return clip;
}

}  // namespace engine
