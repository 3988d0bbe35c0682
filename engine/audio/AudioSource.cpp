/*
 * Holds the play state of one emitter: a main voice for its clip and a list of overlapping
 * one-shots. The methods set flags and times and ask the AudioSystem for backend voices; its
 * EndFrame then advances the clocks and ends finished sounds. It visits just the sources in its
 * sounding list, so each start has to call MarkSounding.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("spatialBlend", &AudioSource::spatialBlend)
      .field("dopplerLevel", &AudioSource::dopplerLevel)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("rolloffMode", &AudioSource::rolloffMode)
      .field("customRolloffCurve", &AudioSource::customRolloffCurve)
      .method("Play", &AudioSource::Play)
      .method("Stop", &AudioSource::Stop)
      .method("Pause", &AudioSource::Pause)
      .method("UnPause", &AudioSource::UnPause);
}

void AudioSource::Awake() { AudioSystem::Get().Add(this); }

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  if (AudioSystem* s = World::Current().GetSystem<AudioSystem>()) s->Remove(this);
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + entity().name + "' is disabled or inactive: Play ignored");
    return;
  }
  AudioSystem& sys = AudioSystem::Get();
  sys.StopVoice(main_);
  // Keeps its own reference to the clip being played; EndFrame compares it with the clip field and
  // stops the source when they differ.
  main_.clip = clip.shared();
  main_.time = 0;
  main_.volumeScale = 1;
  paused_ = false;
  playing_ = main_.clip != nullptr && main_.clip->length() > 0;
  if (playing_) {
    sys.MarkSounding(this);
    sys.StartVoice(*this, main_, loop);
  }
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  main_.time = 0;
  if (AudioSystem* sys = World::Current().GetSystem<AudioSystem>()) {
    sys->StopVoice(main_);
    // Release comes before the clear below, because destroying a Voice does not give its backend
    // voice back.
    for (Voice& v : oneShots_) sys->StopVoice(v);
  }
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  // Acts on the main voice alone; one-shots play on.
  AudioSystem::Get().PauseVoice(main_, true);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  AudioSystem::Get().PauseVoice(main_, false);
}

void AudioSource::PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale) { PlayOneShot(oneShot.shared(), volumeScale); }

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Warning("AudioSource on '" + entity().name + "': PlayOneShot without a clip");
    return;
  }
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on '" + entity().name + "' is disabled or inactive: PlayOneShot ignored");
    return;
  }
  Voice v;
  v.clip = std::move(oneShot);
  v.volumeScale = std::max(0.0f, volumeScale);
  oneShots_.push_back(std::move(v));
  AudioSystem& sys = AudioSystem::Get();
  sys.MarkSounding(this);
  // Starts the stored element, not the local one, because StartVoice writes the backend voice id
  // into the Voice it is given.
  sys.StartVoice(*this, oneShots_.back(), false);
}

void AudioSource::SetTime(float seconds) {
  const float len = main_.clip ? main_.clip->length() : (clip ? clip->length() : 0.0f);
  // On a 3 s clip, 5 becomes 3; a playing source then ends at its next clock step, or wraps if
  // looping.
  main_.time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(std::max(0.0f, len)));
  if (playing_) {
    AudioSystem& sys = AudioSystem::Get();
    sys.StopVoice(main_);
    // The device takes a time only when a voice starts, hence the stop and restart. While paused
    // none is started; after UnPause, the system's Refresh starts one at the new time.
    if (!paused_) sys.StartVoice(*this, main_, loop);
  }
}

float AudioSource::Attenuation(float distance) const {
  const float minD = std::max(1e-4f, minDistance);
  // Keeps maxD at or above minD, as clamp requires, and above zero for the divisions below.
  const float maxD = std::max(minD, maxDistance);
  const float d = std::max(0.0f, distance);
  // With distances 1 and 5, d = 3 gives 0.5. Equal distances would divide by zero, so they become
  // a step from 1 to 0.
  auto linear = [&] { return maxD > minD ? 1.0f - std::clamp((d - minD) / (maxD - minD), 0.0f, 1.0f) : (d <= minD ? 1.0f : 0.0f); };
  switch (rolloffMode) {
    // With the default distances 1 and 500, 10 m gives 0.1, and everything past 500 m stays at
    // 0.002.
    case AudioRolloffMode::Logarithmic:
      // Inverse distance from minDistance on; it stops falling at maxDistance.
      return minD / std::clamp(d, minD, maxD);
    case AudioRolloffMode::Linear:
      return linear();
    case AudioRolloffMode::Custom:
      if (customRolloffCurve.keys.empty()) return linear();
      return std::clamp(customRolloffCurve.Evaluate(d / maxD), 0.0f, 1.0f);
  }
  return 1;
}

}  // namespace engine
