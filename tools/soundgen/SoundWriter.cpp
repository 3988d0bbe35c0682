/*
 * Renders the catalogue one sound at a time, quantises it, measures the integer samples, writes
 * the WAV and gathers a manifest entry. The manifest goes out after the last WAV, so an exception
 * on the way leaves any earlier manifest and its time stamp as they were. WAVs written before the
 * exception stay in the folder.
 */
#include "tools/soundgen/SoundWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "tools/soundgen/SoundCatalogue.h"
#include "tools/soundgen/WavFile.h"

namespace soundgen {

namespace {

// Rounded for a readable, stable manifest.
double Round4(double v) { return std::round(v * 1e4) / 1e4; }
// Half of full scale, 0.5, gives -6.0206. Zero gets -120 as a floor, because log10(0) is minus
// infinity, which JSON cannot hold.
double Db(double level) { return level > 0 ? Round4(20.0 * std::log10(level)) : -120.0; }

// Writes only when the content differs, so unchanged sounds keep their file times.
void WriteIfChanged(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // A file that cannot be opened, such as one not made yet, counts as different and is written.
  std::ifstream f(path, std::ios::binary);
  if (f) {
    const std::vector<uint8_t> old((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (old == bytes) return;
  }
  WavFile::WriteFile(path, bytes);
}

}  // namespace

SoundWriter::SoundWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::vector<WrittenSound> SoundWriter::WriteAll() const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec || !std::filesystem::is_directory(folder_))
    throw std::runtime_error("cannot create the sound folder " + folder_.string());

  std::vector<WrittenSound> written;
  nlohmann::json list = nlohmann::json::array();
  for (const SoundRecipe& r : SoundCatalogue::All()) {
    const std::vector<int16_t> pcm = WavFile::Quantize(SoundCatalogue::Render(r));
    WrittenSound w{r.name, r.name + ".wav", r.loop, pcm.size(), 0.0, 0.0, 0.0};
    double sumSq = 0.0;
    int peak = 0;
    for (int16_t s : pcm) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      sumSq += static_cast<double>(s) * s;
    }
    w.seconds = static_cast<double>(pcm.size()) / kSampleRate;
    // 32767 is the scale Quantize uses, so a sample at full level measures as 1.0.
    w.peak = peak / 32767.0;
    // Render throws on an empty sound, so the division by the sample count is never by zero.
    w.rms = std::sqrt(sumSq / static_cast<double>(pcm.size())) / 32767.0;
    WriteIfChanged(folder_ / w.file, WavFile::Encode(pcm, kSampleRate));
    list.push_back({{"name", w.name}, {"file", w.file}, {"loop", w.loop}, {"samples", w.samples},
                    {"seconds", Round4(w.seconds)}, {"peak", Round4(w.peak)}, {"rms", Round4(w.rms)},
                    {"peakDb", Db(w.peak)}, {"rmsDb", Db(w.rms)}});
    // Moved only after the JSON entry has taken its fields.
    written.push_back(std::move(w));
  }
  const nlohmann::json manifest = {{"sampleRate", kSampleRate}, {"bitsPerSample", 16}, {"channels", 1},
                                   {"sounds", list}};
  const std::string text = manifest.dump(2) + "\n";
  // Always rewritten: its time stamp tells the build the folder is up to date.
  WavFile::WriteFile(folder_ / "manifest.json", std::vector<uint8_t>(text.begin(), text.end()));
  return written;
}

}  // namespace soundgen
