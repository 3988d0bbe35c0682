#pragma once
// Renders the whole catalogue into a folder of WAV files plus manifest.json.
//
// The manifest lists, per sound: "name", "file", "loop", "samples", "seconds", "peak" and "rms"
// (linear, of full scale, measured on the 16-bit samples written), "peakDb" and "rmsDb" (dBFS);
// at the top, "sampleRate", "bitsPerSample" and "channels".

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

/// What was written for one sound.
struct WrittenSound {
  std::string name;         // catalogue name
  std::string file;         // file name inside the folder
  bool loop = false;        // seamless loop
  std::size_t samples = 0;  // sample frames
  double seconds = 0.0;     // length, s
  double peak = 0.0;        // largest |sample|, 0..1 of full scale
  double rms = 0.0;         // root mean square, 0..1 of full scale
};

class SoundWriter {
 public:
  explicit SoundWriter(std::filesystem::path folder);

  /// Writes every catalogue sound and the manifest, creating the folder if needed. WAV files
  /// whose content is unchanged are left untouched; the manifest is always rewritten. Throws std::runtime_error naming the path that
  /// could not be written.
  std::vector<WrittenSound> WriteAll() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace soundgen
