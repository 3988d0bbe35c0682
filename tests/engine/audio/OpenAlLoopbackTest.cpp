// The OpenAL backend through a loopback device: what a source plays reaches the mix.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "support/SceneFixture.h"

namespace engine {
namespace {

// Plays a 440 Hz tone through an OpenAL loopback device, which hands the mixed samples back to the
// program, and judges by their peak what a listener would hear. Each test changes the source and
// then calls Mix, which runs a frame before it renders. The fixture skips its tests where no
// loopback device can be had.
float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

class OpenAlLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSystem::SetLoopbackDevice(true, 44100);
    // Without a loopback device the system reports the null device. The skip leaves SetUp with
    // source still null; TearDown runs all the same.
    if (AudioSystem::Get().nullDevice()) GTEST_SKIP() << "OpenAL loopback device unavailable";
    tone = AudioClip::Synthesize("loopback-tone", 1.0f, [](float t) { return 0.8f * std::sin(t * 440.0f * 6.2831853f); }, 44100);
    f.Create("Ears")->AddComponent<AudioListener>();
    source = f.Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AssetRef<AudioClip>("loopback-tone", tone);
    source->loop = true;
  }
  void TearDown() override {
    // The world and its sources go before the device they play on is switched back.
    fixture.reset();
    AudioSystem::SetLoopbackDevice(false);
  }

  /// Lets gain changes settle (OpenAL fades them over a few milliseconds), then mixes.
  std::vector<float> Mix() {
    // The frame carries changed fields, such as mute or position, over to OpenAL; without it the
    // mix would still reflect the old ones.
    f.Step(1);
    // Rendered and thrown away: the fade after a change would otherwise show up in the peak of a
    // source that is now silent.
    AudioSystem::Get().RenderSamples(2048);
    return AudioSystem::Get().RenderSamples(4096);
  }

  std::unique_ptr<test::SceneFixture> fixture = std::make_unique<test::SceneFixture>();
  test::SceneFixture& f = *fixture;
  std::shared_ptr<AudioClip> tone;
  AudioSource* source = nullptr;
};

TEST_F(OpenAlLoopbackTest, APlayingSourceIsHeardAndAMutedOneIsSilent) {
  EXPECT_LT(Peak(Mix()), 1e-6f) << "nothing plays yet";
  source->Play();
  EXPECT_GT(Peak(Mix()), 0.1f);
  source->mute = true;
  EXPECT_LT(Peak(Mix()), 1e-6f);
  EXPECT_TRUE(source->isPlaying()) << "muted, not stopped";
  source->mute = false;
  EXPECT_GT(Peak(Mix()), 0.1f);
  source->SetEnabled(false);
  EXPECT_LT(Peak(Mix()), 1e-6f);
}

TEST_F(OpenAlLoopbackTest, AFullyPositionalSourceOnTheRightIsLouderInTheRightChannel) {
  source->spatialBlend = 1;
  source->transform().SetPosition({5, 0, 0});
  source->Play();
  const std::vector<float> s = Mix();
  float left = 0, right = 0;
  // Samples alternate left and right. The i + 1 bound keeps the pair inside the buffer.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    left = std::max(left, std::abs(s[i]));
    right = std::max(right, std::abs(s[i + 1]));
  }
  EXPECT_GT(right, left * 1.5f);
}

TEST_F(OpenAlLoopbackTest, AOneShotIsHeardWhileTheSourcesClipIsStopped) {
  source->PlayOneShot(tone, 1.0f);
  EXPECT_FALSE(source->isPlaying());
  // The tone lasts a second, far longer than the one frame stepped in Mix, so the one-shot is
  // still sounding.
  EXPECT_GT(Peak(Mix()), 0.1f);
}

}  // namespace
}  // namespace engine
