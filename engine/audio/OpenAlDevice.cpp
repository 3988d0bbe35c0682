/*
 * Wraps OpenAL Soft: opens a device and context, hands out AL sources as numbered voices and
 * uploads each clip to a buffer on first use. A caller acquires a voice, starts a clip on it,
 * updates its gain, pitch and position, then releases it for reuse. Voice 0 means none, and calls
 * that take a voice ignore it. AL calls act on the current context, which Open sets and the
 * destructor clears.
 */
#include "engine/audio/OpenAlDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kMaxVoices = 256;  // AL sources made at most; further sounds play voiceless

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

}  // namespace

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(bool loopback, int frequency) {
  std::unique_ptr<OpenAlDevice> d(new OpenAlDevice());
  d->loopback_ = loopback;
  d->frequency_ = frequency;
  std::vector<ALCint> attrs;
  if (loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      Log::Warning("audio: OpenAL has no loopback extension");
      return nullptr;
    }
    ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!dev) {
      Log::Warning("audio: cannot open an OpenAL loopback device");
      return nullptr;
    }
    // Stored before the checks below, so that an early return closes the device through the
    // destructor.
    d->device_ = dev;
    if (!alcIsRenderFormatSupportedSOFT(dev, frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      Log::Warning("audio: loopback format stereo float at " + std::to_string(frequency) + " Hz unsupported");
      return nullptr;
    }
    attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, frequency};
  } else {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
      Log::Info("audio: no sound device; using the null device");
      return nullptr;
    }
    d->device_ = dev;
  }
  // The final 0 ends the list; without it alcCreateContext would read past the vector.
  attrs.insert(attrs.end(), {ALC_MONO_SOURCES, kMaxVoices, ALC_STEREO_SOURCES, 32, 0});
  ALCcontext* ctx = alcCreateContext(Dev(d->device_), attrs.data());
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    Log::Warning("audio: cannot create an OpenAL context; using the null device");
    // context_ is not set yet, so the destructor would close the device but miss this context.
    if (ctx) alcDestroyContext(ctx);
    return nullptr;
  }
  d->context_ = ctx;
  alDistanceModel(AL_NONE);  // attenuation is computed by the engine
  alListener3f(AL_POSITION, 0, 0, 0);
  const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, 1.0f);
  return d;
}

// Sources go first, because AL refuses to delete a buffer still attached to one. The device closes
// last, since ALC will not close one that still has a context.
OpenAlDevice::~OpenAlDevice() {
  if (context_) {
    alcMakeContextCurrent(Ctx(context_));
    for (unsigned s : voices_) {
      ALuint id = s;
      alSourceStop(id);
      alSourcei(id, AL_BUFFER, 0);
      alDeleteSources(1, &id);
    }
    for (auto& [clip, entry] : buffers_) {
      ALuint b = entry.buffer;
      alDeleteBuffers(1, &b);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
}

unsigned OpenAlDevice::AcquireVoice() {
  if (!free_.empty()) {
    const unsigned s = free_.back();
    free_.pop_back();
    return s;
  }
  if (static_cast<int>(voices_.size()) >= kMaxVoices) return 0;
  ALuint id = 0;
  // Clears any older error, so the check below sees only alGenSources.
  alGetError();
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR || id == 0) return 0;
  alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(id, AL_ROLLOFF_FACTOR, 0.0f);
  voices_.push_back(id);
  return id;
}

// Release a voice once per acquire: a second release would list its id twice and hand it to two
// users. Gain, pitch and position stay as they were, so the next user must call Update.
void OpenAlDevice::ReleaseVoice(unsigned source) {
  if (!source) return;
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  free_.push_back(source);
}

unsigned OpenAlDevice::Buffer(const std::shared_ptr<AudioClip>& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    // The weak pointer proves that the entry belongs to this very clip without keeping the clip
    // alive.
    if (it->second.clip.lock() == clip) return it->second.buffer;
    ALuint stale = it->second.buffer;  // a dead clip's buffer at a reused address
    alDeleteBuffers(1, &stale);
    buffers_.erase(it);
  }
  ALuint b = 0;
  alGetError();
  alGenBuffers(1, &b);
  const ALenum format = clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  // The size is in bytes: one second of stereo at 44100 Hz is 88200 samples, so 176400 bytes.
  alBufferData(b, format, clip->samples.data(), static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->frequency);
  if (alGetError() != AL_NO_ERROR) {
    Log::Error("audio: OpenAL refused the samples of clip '" + clip->name + "'");
    alDeleteBuffers(1, &b);
    return 0;
  }
  buffers_[clip.get()] = {clip, b};
  return b;
}

void OpenAlDevice::Start(unsigned source, const std::shared_ptr<AudioClip>& clip, float offset, bool loop) {
  if (!source || !clip || clip->samples.empty()) return;
  const unsigned b = Buffer(clip);
  if (!b) return;
  // AL rejects a buffer change on a playing or paused source.
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(b));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_SEC_OFFSET, std::max(0.0f, offset));
  alSourcePlay(source);
}

void OpenAlDevice::Update(unsigned source, float gain, float pitch, const Vector3& p, bool loop) {
  if (!source) return;
  alSourcef(source, AL_GAIN, std::max(0.0f, gain));
  alSourcef(source, AL_PITCH, std::clamp(pitch, 0.001f, 10.0f));
  alSource3f(source, AL_POSITION, p.x, p.y, -p.z);  // OpenAL is right-handed: ahead is −z
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlDevice::Pause(unsigned source) {
  if (source) alSourcePause(source);
}

void OpenAlDevice::Resume(unsigned source) {
  if (!source) return;
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  // Playing a source that already plays would restart it from the beginning, so only a paused one
  // is resumed.
  if (state == AL_PAUSED) alSourcePlay(source);
}

bool OpenAlDevice::Active(unsigned source) const {
  if (!source) return false;
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  // Paused counts as active, so a paused voice is not taken for a finished one.
  return state == AL_PLAYING || state == AL_PAUSED;
}

std::vector<float> OpenAlDevice::Render(int frames) {
  std::vector<float> out(static_cast<size_t>(std::max(0, frames)) * 2, 0.0f);
  if (loopback_ && frames > 0) alcRenderSamplesSOFT(Dev(device_), out.data(), frames);
  return out;
}

}  // namespace engine
