// Audio sources on the engine clock (null device): play, loop, stop, pause, one-shots, mute,
// enable rules and distance attenuation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "support/SceneFixture.h"

namespace engine {
namespace {

// Drives an audio source frame by frame on the null device and reads back its clock, playing
// state, one-shot count and gain, so no sound hardware is needed. SetUp registers two synthesized
// clips, of 0.5 s and 0.1 s, and puts a listener and a source into a fresh world. The tests set
// fields on the source, call Play, Pause or Stop, and move time on with f.Step, where one step is
// 1/30 s. Expected times are therefore frame counts divided by 30, times the pitch. The null
// device and the listener's volume and pause are shared by all tests, so TearDown resets them.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before the listener and the source exist, so that neither is made against a real
    // device.
    AudioSystem::SetNullDevice(true);
    RegisterAudioTypes();
    AudioClip::Synthesize("test-half-second", 0.5f, [](float t) { return std::sin(t * 440.0f * 6.2831853f); });
    AudioClip::Synthesize("test-click", 0.1f, [](float) { return 0.5f; });
    f.Create("Ears")->AddComponent<AudioListener>();
    Entity* e = f.Create("Speaker");
    source = e->AddComponent<AudioSource>();
  }
  void TearDown() override {
    fixture.reset();  // the world goes first, so lifting the null device opens nothing
    AudioSystem::SetNullDevice(false);
    // Static fields: a test that lowers the volume or pauses would otherwise change the results of
    // the tests after it.
    AudioListener::volume = 1;
    AudioListener::pause = false;
  }
  // Held by pointer so that TearDown can destroy the world at a chosen moment, ahead of the device
  // switch.
  std::unique_ptr<test::SceneFixture> fixture = std::make_unique<test::SceneFixture>();
  // Must stay declared after fixture, because members are initialized in declaration order. It
  // dangles once fixture is reset.
  test::SceneFixture& f = *fixture;
  // Lives in the fixture's world, so it is invalid after the reset too.
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, APlayingClipStopsAfterItsLengthUnlessItLoops) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  f.Step(10);  // 0.33 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 10.0f / 30, 1e-4f);
  f.Step(6);  // 0.53 s
  EXPECT_FALSE(source->isPlaying());
  // Running out rewinds the clock to exactly 0; it does not rest at the clip's end.
  EXPECT_EQ(source->time(), 0.0f);

  source->loop = true;
  source->Play();
  f.Step(20);  // 0.667 s: wrapped once
  EXPECT_TRUE(source->isPlaying());
  // 20 frames are 0.667 s; less one length of 0.5 s, the clock stands at 0.167 s.
  EXPECT_NEAR(source->time(), 20.0f / 30 - 0.5f, 1e-4f);
}

TEST_F(AudioSourceTest, PitchScalesTheClockAndPlayRestartsFromTheBeginning) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->pitch = 2;
  source->Play();
  f.Step(6);
  // 6 frames are 0.2 s of engine time, and pitch 2 doubles that to 0.4 s of clip time.
  EXPECT_NEAR(source->time(), 0.4f, 1e-4f);
  source->Play();
  EXPECT_EQ(source->time(), 0.0f);
  // 2 frames at pitch 2 are 0.133 s, inside the 0.5 s clip. Had Play carried on from 0.4 s, the
  // clip would be over by now.
  f.Step(2);
  EXPECT_FALSE(!source->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsTheClockAndStopRewinds) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  f.Step(3);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  // A full second, twice the clip's length: a clock that still ran would have reached the end. It
  // must stay at 3/30 = 0.1 s.
  f.Step(30);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  f.Step(3);
  EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, ListenerPauseStopsEveryClock) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  f.Step(3);
  // Set on the listener, not on the source, which gets no Pause call here. The clock holds at 0.1
  // s and goes on from there once the flag is cleared.
  AudioListener::pause = true;
  f.Step(30);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
  AudioListener::pause = false;
  f.Step(3);
  EXPECT_NEAR(source->time(), 0.2f, 1e-4f);
}

TEST_F(AudioSourceTest, OneShotsOverlapThePlayingClipWithoutTouchingIt) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  source->PlayOneShot(AssetRef<AudioClip>("test-click"));
  source->PlayOneShot(AssetRef<AudioClip>("test-click"), 0.5f);
  EXPECT_EQ(source->oneShotCount(), 2);
  // 0.033 s, less than the 0.1 s of a click, so both are still counted.
  f.Step(1);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 2);
  f.Step(3);  // 0.133 s: the 0.1 s clicks are over
  EXPECT_EQ(source->oneShotCount(), 0);
  EXPECT_TRUE(source->isPlaying());
  // A one-shot alone does not make the source "playing".
  source->Stop();
  source->PlayOneShot(AssetRef<AudioClip>("test-click"));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->oneShotCount(), 1);
}

TEST_F(AudioSourceTest, MuteSilencesWithoutStopping) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  EXPECT_FLOAT_EQ(AudioSystem::Get().HeardGain(*source), 1.0f);
  source->mute = true;
  f.Step(3);
  EXPECT_TRUE(source->isPlaying());
  // Exactly zero, although the source goes on playing and its clock keeps running.
  EXPECT_EQ(AudioSystem::Get().HeardGain(*source), 0.0f);
  source->mute = false;
  AudioListener::volume = 0.5f;
  source->volume = 0.5f;
  // The source's and the listener's volume multiply: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(AudioSystem::Get().HeardGain(*source), 0.25f);
}

TEST_F(AudioSourceTest, DisablingStopsAndReenablingPlaysOnlyWithPlayOnAwake) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->loop = true;
  // Both rounds use the same source. The first ends with it enabled and silent, which is the state
  // the second needs to start from.
  for (bool playOnAwake : {false, true}) {
    SCOPED_TRACE(playOnAwake ? "playOnAwake" : "no playOnAwake");
    source->playOnAwake = playOnAwake;
    source->Play();
    f.Step(3);
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->Play();  // refused while disabled
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(Log::Contains("Play ignored"));
    source->SetEnabled(true);
    // Enabling starts the clip by itself in the playOnAwake round; the Play call made while
    // disabled is not remembered in the other.
    EXPECT_EQ(source->isPlaying(), playOnAwake);
    EXPECT_EQ(source->time(), 0.0f);  // never a resume: from the start or not at all
  }
}

TEST_F(AudioSourceTest, SwappingTheClipOfAPlayingSourceStopsIt) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->Play();
  source->clip = AssetRef<AudioClip>("test-click");
  // The swap is a change of a field and is noticed when the frame runs. One frame is 0.033 s,
  // shorter than either clip, so the source cannot have stopped by running out.
  f.Step(1);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  f.Step(1);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, SourcesStartedStoppedAndDestroyedOnDifferentFramesKeepTheirOwnClocks) {
  std::vector<AudioSource*> s;
  for (int i = 0; i < 4; ++i) {
    s.push_back(f.Create("S" + std::to_string(i))->AddComponent<AudioSource>());
    s.back()->clip = AssetRef<AudioClip>("test-half-second");
    s.back()->loop = true;
  }
  s[0]->Play();
  f.Step(3);
  s[1]->Play();
  // This source has a looping clip as well, but the one-shot does not start it, as isPlaying shows
  // further down.
  s[2]->PlayOneShot(AssetRef<AudioClip>("test-click"));
  f.Step(3);
  s[0]->Stop();
  // Removes a playing source from among the others. The clocks of those left must not shift or
  // swap as a result.
  f.world.Destroy(&s[1]->entity());  // destroyed while playing
  f.Step(1);
  // Starts from 0 after the Stop, in the same frame as s[3], so both read 2/30 after the next two
  // steps.
  s[0]->Play();  // again, after a frame silent
  s[3]->Play();
  f.Step(2);
  EXPECT_NEAR(s[0]->time(), 2.0f / 30, 1e-4f);
  EXPECT_NEAR(s[3]->time(), 2.0f / 30, 1e-4f);
  EXPECT_EQ(s[2]->oneShotCount(), 0) << "the 0.1 s one-shot ran out after 6 frames";
  EXPECT_FALSE(s[2]->isPlaying());
  s[2]->Play();
  s[0]->Pause();
  // s[0] is held at 2/30, s[2] starts from 0 and reaches 4/30, and s[3] goes from 2/30 to 6/30.
  f.Step(4);
  EXPECT_NEAR(s[0]->time(), 2.0f / 30, 1e-4f) << "paused";
  EXPECT_NEAR(s[2]->time(), 4.0f / 30, 1e-4f);
  EXPECT_NEAR(s[3]->time(), 6.0f / 30, 1e-4f);
}

TEST_F(AudioSourceTest, AttenuationFollowsTheRolloffMode) {
  struct Case {
    AudioRolloffMode mode;
    float distance, expected;
  };
  source->minDistance = 2;
  source->maxDistance = 50;
  // The custom curve runs over distance divided by maxDistance: 25 of 50 reads the curve at 0.5,
  // and at 50 and beyond the result is 0.
  source->customRolloffCurve = AnimationCurve::Linear(0, 1, 1, 0);
  // Logarithmic is minDistance / distance, 1 when nearer than minDistance: 2 / 4 = 0.5. The
  // distance stops counting at maxDistance, so 100 gives 2 / 50 = 0.04 and not 0. Linear falls
  // from 1 at minDistance to 0 at maxDistance: (50 - 26) / (50 - 2) = 0.5.
  const Case cases[] = {
      {AudioRolloffMode::Logarithmic, 1, 1},      {AudioRolloffMode::Logarithmic, 4, 0.5f},
      {AudioRolloffMode::Logarithmic, 100, 0.04f}, {AudioRolloffMode::Linear, 2, 1},
      {AudioRolloffMode::Linear, 26, 0.5f},         {AudioRolloffMode::Linear, 60, 0},
      {AudioRolloffMode::Custom, 0, 1},             {AudioRolloffMode::Custom, 25, 0.5f},
      {AudioRolloffMode::Custom, 50, 0},            {AudioRolloffMode::Custom, 80, 0},
  };
  for (const Case& c : cases) {
    source->rolloffMode = c.mode;
    EXPECT_NEAR(source->Attenuation(c.distance), c.expected, 1e-4f) << static_cast<int>(c.mode) << " at " << c.distance;
  }
}

TEST_F(AudioSourceTest, SpatialBlendMixesFlatAndPositionalLoudness) {
  source->clip = AssetRef<AudioClip>("test-half-second");
  source->rolloffMode = AudioRolloffMode::Linear;
  source->minDistance = 0;
  source->maxDistance = 20;
  source->transform().SetPosition({0, 0, 10});  // half way: attenuation 0.5
  // The blend goes from full loudness to the attenuated one: at 0.5 that is 0.5 * 1 + 0.5 * 0.5 =
  // 0.75. No frame is stepped in between, so HeardGain works from the current fields and position.
  for (auto [blend, expected] : {std::pair{0.0f, 1.0f}, std::pair{0.5f, 0.75f}, std::pair{1.0f, 0.5f}}) {
    source->spatialBlend = blend;
    EXPECT_NEAR(AudioSystem::Get().HeardGain(*source), expected, 1e-4f) << "blend " << blend;
  }
}

TEST_F(AudioSourceTest, SourcesLoadedFromASceneFilePlayOnAwake) {
  // The enum is given as its number, here 2 for Custom, and the curve as a list of [position,
  // value] pairs.
  const Json doc = Json::parse(R"({"entities": [
    {"id": 1, "name": "Siren", "components": [
      {"type": "AudioSource", "fields": {"clip": "test-half-second", "loop": true, "spatialBlend": 1,
        "rolloffMode": 2, "customRolloffCurve": [[0, 1], [1, 0]], "maxDistance": 50}}]},
    {"id": 2, "name": "Ears", "components": [{"type": "AudioListener"}]}]})");
  f.LoadJson(doc, "AudioScene");
  auto* siren = f.world.Find("Siren")->GetComponent<AudioSource>();
  ASSERT_NE(siren, nullptr);
  // Already playing before the first step. The JSON does not mention playOnAwake, so this rests on
  // the field being on by default.
  EXPECT_TRUE(siren->isPlaying());
  EXPECT_EQ(siren->rolloffMode, AudioRolloffMode::Custom);
  // 0.667 s is longer than the clip, so it is still playing because the "loop" field was read.
  f.Step(20);
  EXPECT_TRUE(siren->isPlaying());
}

}  // namespace
}  // namespace engine
