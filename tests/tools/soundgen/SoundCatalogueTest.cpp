// The generated sound set as the game receives it: every sound present with its loop flag,
// audible without clipping, loops that wrap cleanly, one-shots that start and stop silently,
// and the character each sound needs (broadband blasts, a siren that moves between two tones).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tests/tools/soundgen/WavReader.h"
#include "tools/soundgen/SoundCatalogue.h"
#include "tools/soundgen/SoundWriter.h"

using namespace soundgen;
using soundgen::test::ReadWav;
using soundgen::test::TempFolder;
using soundgen::test::WavView;

namespace {

// The name serves twice: as the key for SoundCatalogue::Find and, with ".wav" appended, as the
// file that the fixture reads back.
struct Expected {
  const char* name;
  bool loop;
};

// What the game's templates and systems ask for, by file stem.
const Expected kSounds[] = {
    {"ui_click", false},           {"footstep_1", false},        {"footstep_2", false},
    {"footstep_3", false},         {"footstep_4", false},        {"punch_hit_1", false},
    {"punch_hit_2", false},        {"punch_hit_3", false},       {"swoosh_1", false},
    {"swoosh_2", false},           {"swoosh_3", false},          {"pistol_shot", false},
    {"pistol_dry", false},         {"pistol_reload", false},     {"rifle_shot", false},
    {"rifle_dry", false},          {"rifle_reload", false},      {"rocket_shot", false},
    {"rocket_dry", false},         {"rocket_reload", false},     {"explosion", false},
    {"death_1", false},            {"death_2", false},           {"death_3", false},
    {"car_engine_idle", true},     {"car_crash", false},         {"car_horn", false},
    {"car_boost", false},          {"door_open", false},         {"door_close", false},
    {"siren", true},               {"bike_engine_idle", true},   {"bike_horn", false},
    {"bike_crash", false},         {"bike_boost", false},        {"tyre_skid_street", true},
    {"tyre_roll_street", true},    {"tyre_skid_grass", true},    {"tyre_roll_grass", true},
    {"tyre_roll_pavement", true},  {"tyre_skid_pavement", true}, {"heli_rotor", true},
    {"vehicle_explosion", false},  {"laser_beam", true},         {"grapple_shoot", false},
    {"wind_loop", true},           {"coin_pickup", false},       {"weapon_pickup", false},
    {"mission_passed", false},     {"wasted", false},
};

// Writes the set once for the whole suite and reads every file back.
class GeneratedSounds : public ::testing::Test {
 protected:
  // Runs once before the first test of the fixture, so the tests share one generated set and must
  // treat files_ as read-only. A file that was not written does not stop the loop: ReadWav returns
  // a view with its error set, and the format test reports it by name.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>("catalogue");
    SoundWriter(folder_->path).WriteAll();
    for (const Expected& e : kSounds) files_[e.name] = ReadWav(folder_->path / (std::string(e.name) + ".wav"));
  }
  // Releasing the folder runs the TempFolder destructor, which deletes the generated files from
  // disk. The views hold their own copies of the bytes, so the order of these two lines is free.
  static void TearDownTestSuite() {
    files_.clear();
    folder_.reset();
  }
  // Uses at(), so a name outside kSounds throws and fails the test instead of inserting an empty
  // view.
  static const WavView& File(const std::string& name) { return files_.at(name); }

  // Held by pointer so that the folder is created in SetUpTestSuite and not during static
  // initialization.
  static std::unique_ptr<TempFolder> folder_;
  static std::map<std::string, WavView> files_;
};
std::unique_ptr<TempFolder> GeneratedSounds::folder_;
std::map<std::string, WavView> GeneratedSounds::files_;

// Root mean square over the half-open range [from, to). The range must not be empty, since the sum
// is divided by its length. Samples 0.6 and -0.8 give sqrt((0.36 + 0.64) / 2), about 0.707.
double Rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double s = 0.0;
  for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(to - from));
}

// In-place radix-2 FFT (size a power of two).
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Bit-reversal reordering: j counts upwards with its carry running from the top bit down. For n
  // = 8, i = 1, 2, 3 pairs with j = 4, 2, 6. The test i < j swaps each pair once; without it the
  // second visit would undo the first.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of length len / 2 into one of length len, until a
  // single transform covers the whole array.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        // Both inputs are copied out first because the next two lines overwrite the places they
        // came from.
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Power spectrum of `len` samples from `from` (Hann window; zero beyond the end), bins 0..len/2.
std::vector<double> Spectrum(const std::vector<float>& x, std::size_t from, std::size_t len) {
  // The length is passed straight to Fft, so it has to be a power of two.
  std::vector<std::complex<double>> a(len);
  for (std::size_t i = 0; i < len; ++i) {
    // The window is 0 at i = 0 and 1 at i = len / 2. Fading the cut edges keeps a pure tone in a
    // few bins, which the tonality check below depends on.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(len));
    a[i] = from + i < x.size() ? w * x[from + i] : 0.0;
  }
  Fft(a);
  // The input is real, so the upper half of the transform mirrors the lower one and is dropped:
  // 4096 samples give 2049 bins.
  std::vector<double> power(len / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(a[k]);
  return power;
}

// Spectrum averaged over the whole sound (half-overlapping windows).
std::vector<double> AverageSpectrum(const std::vector<float>& x, std::size_t len) {
  std::vector<double> sum(len / 2 + 1, 0.0);
  // The at == 0 case gives a sound shorter than one window its single, zero-padded spectrum. With
  // len 4096 and 10000 samples the windows start at 0, 2048 and 4096. The total is not divided by
  // the number of windows, which does not matter to peakShare because it takes a ratio.
  for (std::size_t at = 0; at == 0 || at + len <= x.size(); at += len / 2) {
    const auto p = Spectrum(x, at, len);
    for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += p[k];
  }
  return sum;
}

// At 22050 Hz a bin is about 10.8 Hz wide for len 2048 and about 21.5 Hz for len 1024.
double BinHz(std::size_t bin, std::size_t len) { return static_cast<double>(bin) * kSampleRate / static_cast<double>(len); }

}  // namespace

// Equal counts together with a hit for each listed name rule out an extra recipe as well as a
// lacking one, as long as kSounds has no duplicates.
TEST(SoundCatalogue, holds_exactly_the_sounds_the_game_plays_with_their_loop_flags) {
  EXPECT_EQ(SoundCatalogue::All().size(), std::size(kSounds));
  for (const Expected& e : kSounds) {
    const SoundRecipe* r = SoundCatalogue::Find(e.name);
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(r->loop, e.loop) << e.name;
  }
}

TEST_F(GeneratedSounds, every_file_is_a_consistent_mono_16_bit_pcm_wave_at_22050_hz) {
  for (const Expected& e : kSounds) {
    const WavView& w = File(e.name);
    // Stops at the first bad file, because ReadWav leaves the samples empty once it has set an
    // error.
    ASSERT_TRUE(w.error.empty()) << e.name << ": " << w.error;
    EXPECT_EQ(w.format, 1) << e.name;
    EXPECT_EQ(w.channels, 1) << e.name;
    EXPECT_EQ(w.bitsPerSample, 16) << e.name;
    EXPECT_EQ(w.sampleRate, 22050u) << e.name;
    EXPECT_GT(w.samples.size(), 22050u / 100) << e.name << " is shorter than 10 ms";
  }
}

TEST_F(GeneratedSounds, every_sound_is_audible_centred_and_below_clipping) {
  for (const Expected& e : kSounds) {
    const auto& x = File(e.name).samples;
    // An empty sound would make the mean and the RMS below divide by zero.
    ASSERT_FALSE(x.empty()) << e.name;
    float peak = 0.0f;
    double sum = 0.0;
    for (float v : x) {
      peak = std::max(peak, std::abs(v));
      sum += v;
    }
    EXPECT_GT(Rms(x, 0, x.size()), 0.02) << e.name << " is nearly silent";
    EXPECT_LT(peak, 0.99f) << e.name << " reaches full scale";
    EXPECT_LT(std::abs(sum / static_cast<double>(x.size())), 0.01) << e.name << " carries a DC offset";
  }
}

// A seam click is a jump far larger than the steps around it; a loop that fades out or in shows
// as a level dip at the seam.
TEST_F(GeneratedSounds, loops_wrap_from_last_sample_to_first_without_a_jump_or_level_dip) {
  // The minimum length of more than 64 samples keeps the indices n - k - 1 in range and the two
  // groups of steps apart.
  constexpr std::size_t kAround = 16;
  for (const Expected& e : kSounds) {
    if (!e.loop) continue;
    const auto& x = File(e.name).samples;
    const std::size_t n = x.size();
    ASSERT_GT(n, 4 * kAround) << e.name;
    float local = 0.0f;
    for (std::size_t k = 1; k <= kAround; ++k) {
      local = std::max(local, std::abs(x[n - k] - x[n - k - 1]));  // steps before the seam
      local = std::max(local, std::abs(x[k] - x[k - 1]));          // steps after it
    }
    const float seam = std::abs(x[0] - x[n - 1]);
    // The limit scales with the signal's own movement: steps of up to 0.02 allow a seam of 0.0301.
    // The small constant is about three 16-bit steps, so a nearly flat seam does not fail on
    // rounding alone.
    EXPECT_LE(seam, 1.5f * local + 1e-4f) << e.name << ": seam jump " << seam << " vs steps " << local;

    // The length check above makes this at least 1, so the RMS ranges are never empty. A loop of
    // 44100 samples compares 1102 at each end.
    const std::size_t edge = n / 40;  // a fortieth of the loop at each end
    const double head = Rms(x, 0, edge), tail = Rms(x, n - edge, n), whole = Rms(x, 0, n);
    EXPECT_GT(head, 0.25 * whole) << e.name << " fades in";
    EXPECT_GT(tail, 0.25 * whole) << e.name << " fades out";
  }
}

TEST_F(GeneratedSounds, one_shots_start_and_end_at_silence) {
  for (const Expected& e : kSounds) {
    if (e.loop) continue;
    const auto& x = File(e.name).samples;
    ASSERT_FALSE(x.empty()) << e.name;
    EXPECT_LT(std::abs(x.front()), 0.01f) << e.name;
    EXPECT_LT(std::abs(x.back()), 0.01f) << e.name;
    // Compares the last twentieth with the whole sound, so a tail that happens to cross zero at
    // its final sample is still caught. For 22050 samples that is the last 1102.
    EXPECT_LT(Rms(x, x.size() - x.size() / 20, x.size()), 0.05 * Rms(x, 0, x.size()))
        << e.name << " is cut off while still sounding";
  }
}

// Noise-based sounds must not be a beep: over the whole sound, the strongest frequency and its
// close neighbours (±16 Hz) hold only a small share of the energy (a sine puts nearly all there).
TEST_F(GeneratedSounds, noise_based_sounds_spread_their_energy_across_many_frequencies) {
  constexpr std::size_t kLen = 4096;
  auto peakShare = [](const std::vector<double>& p) {
    const std::size_t peak = static_cast<std::size_t>(std::max_element(p.begin(), p.end()) - p.begin());
    double total = 0.0, near = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
      total += p[k];
      // Written as k + 3 >= peak because peak - 3 would wrap around for an unsigned peak below 3.
      // Three bins of about 5.4 Hz give the 16 Hz on either side.
      if (k + 3 >= peak && k <= peak + 3) near += p[k];
    }
    // A silent sound gives 0 / 0, a NaN, which fails the comparison instead of passing as noise.
    return near / total;
  };
  const char* noisy[] = {"ui_click",   "footstep_1", "punch_hit_1", "swoosh_1",         "pistol_shot",
                         "explosion",  "car_crash",  "bike_crash",  "tyre_roll_street", "tyre_skid_grass",
                         "wind_loop",  "heli_rotor", "car_boost",   "vehicle_explosion", "door_close"};
  for (const char* name : noisy)
    EXPECT_LT(peakShare(AverageSpectrum(File(name).samples, kLen)), 0.4) << name << " is too tonal";

  // The measure does tell a beep apart.
  std::vector<float> beep(kLen * 2);
  // A step of 0.3 radians per sample is a sine of about 1053 Hz at 22050 Hz. It guards against a
  // measure that would pass whatever it is given.
  for (std::size_t i = 0; i < beep.size(); ++i) beep[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
  EXPECT_GT(peakShare(AverageSpectrum(beep, kLen)), 0.9);
}

TEST_F(GeneratedSounds, an_explosion_starts_broadband_with_both_low_and_high_energy) {
  constexpr std::size_t kLen = 2048;
  for (const char* name : {"explosion", "vehicle_explosion"}) {
    // Looks at the first 2048 samples only, about 93 ms, so a later rumble cannot stand in for the
    // onset.
    const auto p = Spectrum(File(name).samples, 0, kLen);
    double low = 0, high = 0, total = 0;
    // Starts at bin 1 to keep a constant offset out of both the low band and the total. Energy
    // from 500 to 2500 Hz counts in the total alone, so the two shares need not add up to 1.
    for (std::size_t k = 1; k < p.size(); ++k) {
      const double hz = BinHz(k, kLen);
      total += p[k];
      if (hz < 500) low += p[k];
      if (hz > 2500) high += p[k];
    }
    EXPECT_GT(low / total, 0.1) << name << " has no body";
    EXPECT_GT(high / total, 0.05) << name << " has no crack";
  }
}

TEST_F(GeneratedSounds, the_siren_moves_between_a_low_and_a_high_tone) {
  constexpr std::size_t kLen = 1024;
  const auto& x = File("siren").samples;
  // If the sound were shorter than one window, these start values would stay in place and both
  // expectations would fail.
  double lowest = 1e9, highest = 0;
  for (std::size_t at = 0; at + kLen <= x.size(); at += kLen) {
    const auto p = Spectrum(x, at, kLen);
    // The search skips bin 0, but the distance is taken from p.begin(), so the result is still a
    // true bin number for BinHz.
    const std::size_t peak = static_cast<std::size_t>(std::max_element(p.begin() + 1, p.end()) - p.begin());
    lowest = std::min(lowest, BinHz(peak, kLen));
    highest = std::max(highest, BinHz(peak, kLen));
  }
  EXPECT_LT(lowest, 800.0);
  EXPECT_GT(highest, 1200.0);
}
