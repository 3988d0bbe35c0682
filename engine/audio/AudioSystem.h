#pragma once
// Plays the scene's audio sources: advances every source's clock once per frame (end of frame,
// after LateUpdate, so listener and sources are where the frame left them), computes loudness,
// pan and doppler pitch, and drives the backend. Backends: OpenAL Soft (default device, or a
// loopback device for tests) or the null device (no sound card, `--headless`, or forced), with
// identical clocks so the gameplay sees the same isPlaying/time either way.

#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace engine {

class AudioListener;
class OpenAlDevice;

class AudioSystem : public EngineSystem {
 public:
  /// Forces the null device (true) or allows OpenAL again (false). Applies at once to a running
  /// system and to systems made later. Headless runs (Application::IsHeadless) always use null.
  static void SetNullDevice(bool on);
  /// Uses an OpenAL loopback device mixing into memory (tests read it with RenderSamples).
  static void SetLoopbackDevice(bool on, int frequency = 44100);
  /// The world's audio system (made on first use).
  static AudioSystem& Get();

  AudioSystem();
  ~AudioSystem() override;
  int priority() const override { return 500; }
  void EndFrame() override;

  /// No OpenAL device is in use: sounds are only clocked.
  bool nullDevice() const { return device_ == nullptr; }
  /// Mixes `frames` stereo frames of the loopback device (interleaved L, R floats); zeros
  /// otherwise.
  std::vector<float> RenderSamples(int frames);

  /// Loudness 0..1 a source's clip is heard at now (volume, mute, listener volume, attenuation).
  float HeardGain(const AudioSource& source, float volumeScale = 1) const;

  /// Every source that has woken and not been destroyed, in the order they woke (each is clocked
  /// here at the end of the frame; a source whose entity is inactive is among them).
  const std::vector<AudioSource*>& sources() const { return sources_; }

  // Used by AudioSource and AudioListener.
  void Add(AudioSource* source);
  void Remove(AudioSource* source);
  /// The source started its clip or a one-shot: it is clocked from this frame's end until silent.
  void MarkSounding(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);
  AudioListener* listener() const;
  void StartVoice(AudioSource& source, AudioSource::Voice& voice, bool loop);
  void StopVoice(AudioSource::Voice& voice);
  void PauseVoice(AudioSource::Voice& voice, bool paused);

 private:
  void Reopen();
  void Refresh(AudioSource& source, float dt);
  Vector3 RelativePosition(const AudioSource& source) const;
  float DopplerPitch(const AudioSource& source, float dt) const;

  std::unique_ptr<OpenAlDevice> device_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioSource*> sounding_;  // the sources with a clip or one-shot playing, in the order they started
  std::vector<AudioListener*> listeners_;
  bool globalPaused_ = false;
  bool warnedNoListener_ = false;
  bool hasListenerPosition_ = false;
  Vector3 listenerPosition_;   // last frame's, for the doppler velocity
  Vector3 listenerVelocity_;
};

}  // namespace engine
