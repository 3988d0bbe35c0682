#pragma once
// A sound: 16-bit PCM samples, mono or stereo, loaded from content/sounds/<name>.wav or
// synthesized in code. Clips are assets: settings name them (AssetRef<AudioClip>) and the loader
// installed by RegisterAudioTypes() finds synthesized clips first, then WAV files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  std::string name;
  int frequency = 22050;         // samples per second per channel (Hz)
  int channels = 1;              // 1 = mono, 2 = stereo (interleaved)
  std::vector<int16_t> samples;  // interleaved PCM

  /// Samples per channel.
  int sampleCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
  /// Duration in seconds.
  float length() const { return frequency > 0 ? static_cast<float>(sampleCount()) / static_cast<float>(frequency) : 0.0f; }

  /// Makes a mono clip of `seconds` from fn(t) (t in seconds, result −1..1, clamped) and
  /// registers it under `name`, so settings and AssetRefs can name it. Replaces a clip of the
  /// same name.
  static std::shared_ptr<AudioClip> Synthesize(const std::string& name, float seconds,
                                               const std::function<float(float t)>& fn, int frequency = 22050);
  /// Reads an uncompressed RIFF/WAVE file (PCM, 8 or 16 bit, mono or stereo). On bad input
  /// returns null with `error` saying what is wrong (the file name included).
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string* error = nullptr);
  /// The same from bytes in memory; `label` names the source in errors.
  static std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& label, std::string* error = nullptr);
  /// The clip registered in code under `name` (Synthesize), or null.
  static std::shared_ptr<AudioClip> FindSynthesized(const std::string& name);
  /// The asset loader: a synthesized clip of that name, else content/sounds/<name>.wav.
  static std::shared_ptr<AudioClip> LoadAsset(const std::string& name);
};

}  // namespace engine
