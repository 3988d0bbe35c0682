#pragma once
// The OpenAL Soft backend: device, context, one buffer per clip, and a bounded set of AL sources
// handed out as voices. Distance attenuation and doppler are computed by the AudioSystem (OpenAL
// lacks partial spatial blend, per-source doppler level and custom roll-off curves), so the
// device runs with AL_NONE as distance model and every voice is listener-relative.

#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Vector3.h"

namespace engine {

class OpenAlDevice {
 public:
  /// Opens the default output device, or a loopback device (ALC_SOFT_loopback: mixing on demand
  /// into memory, stereo float at `frequency`). Returns null, logged, when OpenAL fails.
  static std::unique_ptr<OpenAlDevice> Open(bool loopback, int frequency);
  ~OpenAlDevice();
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  /// A free AL source, or 0 when all are in use.
  unsigned AcquireVoice();
  void ReleaseVoice(unsigned source);
  /// Starts `clip` on the voice at `offset` seconds.
  void Start(unsigned source, const std::shared_ptr<AudioClip>& clip, float offset, bool loop);
  /// Gain, pitch and listener-relative position in engine axes (+x right, +y up, +z ahead).
  void Update(unsigned source, float gain, float pitch, const Vector3& relativePosition, bool loop);
  void Pause(unsigned source);
  void Resume(unsigned source);
  /// True while the AL source is playing or paused.
  bool Active(unsigned source) const;
  /// Mixes `frames` stereo float frames (loopback devices only).
  std::vector<float> Render(int frames);
  bool loopback() const { return loopback_; }
  int frequency() const { return frequency_; }
  int voiceCount() const { return static_cast<int>(voices_.size()); }

 private:
  OpenAlDevice() = default;
  unsigned Buffer(const std::shared_ptr<AudioClip>& clip);

  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  bool loopback_ = false;
  int frequency_ = 44100;
  std::vector<unsigned> voices_;  // every AL source made
  std::vector<unsigned> free_;
  struct BufferEntry {
    std::weak_ptr<AudioClip> clip;
    unsigned buffer = 0;
  };
  std::map<const AudioClip*, BufferEntry> buffers_;
};

}  // namespace engine
