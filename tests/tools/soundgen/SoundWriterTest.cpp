// Writing the set: the manifest describes the files actually written, repeated runs give the
// same bytes, and an unusable folder is a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/tools/soundgen/WavReader.h"
#include "tools/soundgen/SoundCatalogue.h"
#include "tools/soundgen/SoundWriter.h"

using namespace soundgen;
using soundgen::test::ReadBytes;
using soundgen::test::ReadWav;
using soundgen::test::TempFolder;

TEST(SoundWriter, manifest_lists_every_sound_with_the_length_loop_flag_and_levels_of_its_file) {
  TempFolder dir("manifest");
  const auto written = SoundWriter(dir.path).WriteAll();
  EXPECT_EQ(written.size(), SoundCatalogue::All().size());

  std::ifstream f(dir.path / "manifest.json");
  // Stops here when the file is absent, since parsing an unopened stream would throw a less
  // helpful error.
  ASSERT_TRUE(f) << "no manifest.json";
  const nlohmann::json m = nlohmann::json::parse(f);
  EXPECT_EQ(m.at("sampleRate"), 22050);
  EXPECT_EQ(m.at("bitsPerSample"), 16);
  EXPECT_EQ(m.at("channels"), 1);

  std::set<std::string> listed;
  for (const auto& s : m.at("sounds")) {
    const std::string name = s.at("name");
    // insert reports false for a name already seen. Together with the final size check and the
    // Find below, this shows that the manifest and the catalogue hold the same names.
    EXPECT_TRUE(listed.insert(name).second) << name << " listed twice";
    const SoundRecipe* r = SoundCatalogue::Find(name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(s.at("loop").get<bool>(), r->loop) << name;

    const auto wav = ReadWav(dir.path / s.at("file").get<std::string>());
    ASSERT_TRUE(wav.error.empty()) << name << ": " << wav.error;
    // The levels are recomputed from the samples read back from disk, so the manifest has to
    // describe the quantized file and not the signal before rounding.
    double peak = 0, sumSq = 0;
    for (float v : wav.samples) {
      peak = std::max(peak, static_cast<double>(std::abs(v)));
      sumSq += static_cast<double>(v) * v;
    }
    const double n = static_cast<double>(wav.samples.size());
    EXPECT_EQ(s.at("samples").get<std::size_t>(), wav.samples.size()) << name;
    EXPECT_NEAR(s.at("seconds").get<double>(), n / 22050.0, 1e-4) << name;
    EXPECT_NEAR(s.at("peak").get<double>(), peak, 1e-4) << name;
    EXPECT_NEAR(s.at("rms").get<double>(), std::sqrt(sumSq / n), 1e-4) << name;
    // Decibels relative to full scale: a peak of 0.5 is about -6.02 dB. A silent file would give
    // minus infinity.
    EXPECT_NEAR(s.at("peakDb").get<double>(), 20 * std::log10(peak), 1e-3) << name;
  }
  EXPECT_EQ(listed.size(), SoundCatalogue::All().size());
}

TEST(SoundWriter, two_runs_write_byte_identical_files) {
  TempFolder a("run_a"), b("run_b");
  SoundWriter(a.path).WriteAll();
  SoundWriter(b.path).WriteAll();
  // The count keeps the test from passing on an empty folder, where the loop would compare
  // nothing.
  std::size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(a.path)) {
    const auto other = b.path / entry.path().filename();
    ASSERT_TRUE(std::filesystem::exists(other)) << entry.path().filename();
    EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(other)) << entry.path().filename() << " differs";
    ++compared;
  }
  EXPECT_EQ(compared, SoundCatalogue::All().size() + 1);  // the sounds and the manifest
}

TEST(SoundWriter, rewriting_an_up_to_date_folder_leaves_the_sounds_untouched_and_repairs_damage) {
  TempFolder dir("rewrite");
  SoundWriter(dir.path).WriteAll();
  const auto click = dir.path / "ui_click.wav";
  const auto horn = dir.path / "car_horn.wav";
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  // Backdating by an hour makes a rewrite visible, because a file written again would carry the
  // current time.
  std::filesystem::last_write_time(click, old);
  // The temporary stream closes at the end of the statement, so the ten damaged bytes are on disk
  // before the second run. ReadWav would reject them as shorter than a header.
  std::ofstream(horn, std::ios::trunc) << "not a wave";

  SoundWriter(dir.path).WriteAll();
  EXPECT_EQ(std::filesystem::last_write_time(click), old);
  EXPECT_TRUE(ReadWav(horn).error.empty());
}

TEST(SoundWriter, a_folder_that_cannot_be_created_is_an_error_naming_it) {
  TempFolder dir("blocked");
  const auto blocker = dir.path / "file";
  // A regular file in the place of the parent folder makes creation fail whatever permissions the
  // test runs with.
  std::ofstream(blocker) << "x";
  try {
    SoundWriter(blocker / "sounds").WriteAll();
    // Reached only when nothing was thrown. An exception of another type passes the handler and
    // fails the test through the framework.
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((blocker / "sounds").string()), std::string::npos) << e.what();
  }
}
