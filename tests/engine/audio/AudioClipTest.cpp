// WAV reading and the clip asset loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"

namespace engine {
namespace {

// Builds WAV files byte by byte in memory, hands them to ParseWav, and checks the decoded samples
// or the reason given for a refusal. The Put helpers append numbers in little-endian order and
// four-letter chunk ids, and Wav strings them together into a whole file. The last test writes
// such bytes under a temporary content root and reads them back through AssetRef by bare name. The
// content root and the clip cache are shared by the whole process, so that test puts both back
// before it deletes its directory.
void Put16(std::vector<uint8_t>& b, int v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutId(std::vector<uint8_t>& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

/// A WAV file with an extra chunk before "data", as editors write them.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  // The RIFF size stays 0 and these files must still parse, so the reader cannot rely on it.
  Put32(b, 0);
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  Put16(b, format);
  Put16(b, channels);
  Put32(b, static_cast<uint32_t>(rate));
  // Bytes per second: 22050 Hz, two channels and 16 bits give 88200.
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, channels * bits / 8);
  Put16(b, bits);
  PutId(b, "LIST");
  // The chunk says 3 bytes but four follow, since RIFF pads chunks to an even length. A reader
  // that skips exactly 3 lands on the pad byte and misses "data".
  Put32(b, 3);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size: padded
  PutId(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(AudioClipTest, Reads16BitStereoAnd8BitMonoPcm) {
  // Low byte first: 00 40 is 0x4000 = 16384, 00 C0 is -16384, FF 7F is 32767 and 01 80 is -32767.
  auto stereo = AudioClip::ParseWav(Wav(1, 2, 22050, 16, {0x00, 0x40, 0x00, 0xC0, 0xFF, 0x7F, 0x01, 0x80}), "s.wav");
  ASSERT_NE(stereo, nullptr);
  EXPECT_EQ(stereo->channels, 2);
  EXPECT_EQ(stereo->frequency, 22050);
  // Counted per channel: four 16-bit values in stereo make two.
  EXPECT_EQ(stereo->sampleCount(), 2);
  EXPECT_EQ(stereo->samples, (std::vector<int16_t>{16384, -16384, 32767, -32767}));
  EXPECT_FLOAT_EQ(stereo->length(), 2.0f / 22050);

  auto mono = AudioClip::ParseWav(Wav(1, 1, 8000, 8, {128, 255, 0}), "m.wav");
  ASSERT_NE(mono, nullptr);
  // 8-bit WAV data is unsigned around 128, so a byte v becomes (v - 128) * 256: 255 gives 32512
  // and 0 gives -32768.
  EXPECT_EQ(mono->samples, (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
}

TEST(AudioClipTest, BadFilesAreRefusedWithTheReason) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The last three differ from a readable file in one header field each: the format tag (1 is
  // plain PCM), the channel count or the bit depth.
  const Case cases[] = {
      {{'n', 'o', 'p', 'e'}, "not a RIFF/WAVE file"},
      {Wav(2, 1, 8000, 16, {0, 0}), "compressed"},
      {Wav(1, 6, 8000, 16, {0, 0}), "channels"},
      {Wav(1, 1, 8000, 24, {0, 0, 0}), "24-bit"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(AudioClip::ParseWav(c.bytes, "bad.wav", &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("bad.wav"), std::string::npos) << error;
  }
}

TEST(AudioClipTest, TheAssetLoaderFindsSynthesizedClipsThenContentSounds) {
  const std::string oldRoot = ContentRoot();
  const auto dir = std::filesystem::temp_directory_path() / "skyreach-audio-clip-test";
  std::filesystem::create_directories(dir / "sounds");
  const auto bytes = Wav(1, 1, 11025, 16, {1, 0, 2, 0, 3, 0});
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // anything loads the file.
  std::ofstream(dir / "sounds" / "beep.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir / "sounds" / "broken.wav", std::ios::binary) << "garbage";
  SetContentRoot(dir.string());
  RegisterAudioTypes();
  // A quarter second at 1000 Hz gives the 250 samples checked below, and a constant 1.0 becomes
  // full scale, 32767.
  AudioClip::Synthesize("made-in-code", 0.25f, [](float) { return 1.0f; }, 1000);

  AssetRef<AudioClip> beep("beep"), made("made-in-code"), broken("broken"), missing("missing");
  ASSERT_TRUE(beep);
  EXPECT_EQ(beep->name, "beep");
  EXPECT_EQ(beep->sampleCount(), 3);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->sampleCount(), 250);
  EXPECT_EQ(made->samples.front(), 32767);
  // Cleared after the refs are made: the message must come from testing the ref, so loading
  // happens on first use and not in the constructor.
  Log::Clear();
  EXPECT_FALSE(broken);
  EXPECT_TRUE(Log::Contains("broken"));
  EXPECT_FALSE(missing);

  SetContentRoot(oldRoot);
  // Without this, clips from the temporary directory could still be found by name in later tests.
  AssetLoader<AudioClip>::ClearCache();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
