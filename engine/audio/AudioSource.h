#pragma once
// A sound emitter on an entity. Plays one clip at a time (Play restarts it) plus any number of
// overlapping one-shots. Playback time runs on the engine's own clock (unscaled frame time ×
// pitch), so `isPlaying()` and `time()` behave the same with a sound card, with the null device
// and in headless runs.
//
// Enabled vs mute: a disabled source is stopped (OnDisable) and refuses Play; a muted source keeps
// playing silently. Re-enabling plays again only when `playOnAwake` is set (docs/engine.md, D9).
//
// Loudness heard = volume × AudioListener::volume × the distance attenuation blended by
// `spatialBlend` (0 = flat 2-D, 1 = fully positional). The attenuation follows `rolloffMode`
// between minDistance and maxDistance; Custom evaluates `customRolloffCurve` at
// distance / maxDistance (an empty curve falls back to Linear).

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"

namespace engine {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Component {
 public:
  AssetRef<AudioClip> clip;         // clip played by Play; null = silent
  float volume = 1;                 // 0..1, gain
  float pitch = 1;                  // playback speed factor, > 0 (1 = original)
  bool loop = false;                // restart at the end of the clip
  bool mute = false;                // silent but still playing (separate from enabled)
  bool playOnAwake = true;          // play `clip` when the source becomes enabled
  float spatialBlend = 0;           // 0..1, 0 = 2-D, 1 = fully 3-D
  float dopplerLevel = 1;           // 0.. , scale of the pitch shift from relative motion
  float minDistance = 1;            // m, full loudness within this distance
  float maxDistance = 500;          // m, attenuation stops (log) or reaches 0 (linear) here
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  AnimationCurve customRolloffCurve;  // gain 0..1 over distance / maxDistance (Custom mode)

  static void Reflect(TypeBuilder<AudioSource>& t);

  /// Plays `clip` from the start (restarting it when already playing). Refused, with a
  /// warning, while the source is disabled or its entity inactive.
  void Play();
  /// Stops the clip and every one-shot; time goes back to 0.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `oneShot` once at volume × volumeScale, overlapping whatever else plays; the source's
  /// clip, time and isPlaying are unaffected.
  void PlayOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1);
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

  /// The clip is playing (not paused, not stopped, not finished). One-shots do not count.
  bool isPlaying() const { return playing_ && !paused_; }
  /// Seconds into the clip.
  float time() const { return static_cast<float>(main_.time); }
  void SetTime(float seconds);
  /// One-shots still sounding.
  int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

  /// Distance attenuation 0..1 of this source's roll-off settings at `distance` metres.
  float Attenuation(float distance) const;

  /// Engine-side playback state, read and advanced by the AudioSystem.
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    double time = 0;         // s into the clip
    float volumeScale = 1;   // one-shot scale
    unsigned alSource = 0;   // backend voice (0 = none: silent or null device)
    bool started = false;    // backend voice started
  };

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  bool playing_ = false;
  bool paused_ = false;
  Voice main_;
  std::vector<Voice> oneShots_;
  bool sounding_ = false;  // in the audio system's list of sources with something playing
  bool hasLastPosition_ = false;
  Vector3 lastPosition_;  // for the doppler velocity
};

}  // namespace engine
