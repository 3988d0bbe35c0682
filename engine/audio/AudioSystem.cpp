#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"

namespace engine {
namespace {

struct DeviceChoice {
  bool forceNull = false;
  bool loopback = false;
  int frequency = 44100;
};
DeviceChoice& Choice() {
  static DeviceChoice c;
  return c;
}

constexpr float kSpeedOfSound = 343.0f;  // m/s

}  // namespace

void AudioSystem::SetNullDevice(bool on) {
  Choice().forceNull = on;
  if (World* w = World::TryCurrent())
    if (AudioSystem* s = w->GetSystem<AudioSystem>()) s->Reopen();
}

void AudioSystem::SetLoopbackDevice(bool on, int frequency) {
  Choice().loopback = on;
  Choice().frequency = frequency;
  if (World* w = World::TryCurrent())
    if (AudioSystem* s = w->GetSystem<AudioSystem>()) s->Reopen();
}

AudioSystem& AudioSystem::Get() { return World::Current().GetOrAddSystem<AudioSystem>(); }

AudioSystem::AudioSystem() { Reopen(); }

AudioSystem::~AudioSystem() {
  for (AudioSource* s : sources_) {
    s->main_.alSource = 0;
    for (auto& v : s->oneShots_) v.alSource = 0;
  }
}

void AudioSystem::Reopen() {
  // Voices belong to the old device: forget them; playing sources pick up new ones.
  for (AudioSource* s : sources_) {
    s->main_.alSource = 0;
    s->main_.started = false;
    for (auto& v : s->oneShots_) {
      v.alSource = 0;
      v.started = false;
    }
  }
  for (AudioSource* s : sources_) s->hasLastPosition_ = false;
  device_.reset();
  const DeviceChoice& c = Choice();
  if (c.forceNull || Application::IsHeadless()) return;
  device_ = OpenAlDevice::Open(c.loopback, c.frequency);
}

std::vector<float> AudioSystem::RenderSamples(int frames) {
  if (device_ && device_->loopback()) return device_->Render(frames);
  return std::vector<float>(static_cast<size_t>(std::max(0, frames)) * 2, 0.0f);
}

void AudioSystem::Add(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Remove(AudioSource* source) {
  StopVoice(source->main_);
  for (auto& v : source->oneShots_) StopVoice(v);
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
  if (source->sounding_) {
    sounding_.erase(std::remove(sounding_.begin(), sounding_.end(), source), sounding_.end());
    source->sounding_ = false;
  }
}

void AudioSystem::MarkSounding(AudioSource* source) {
  if (source->sounding_) return;
  source->sounding_ = true;
  sounding_.push_back(source);
}

void AudioSystem::AddListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AudioSystem::RemoveListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

AudioListener* AudioSystem::listener() const {
  AudioListener* best = nullptr;
  for (AudioListener* l : listeners_) {
    if (!l->isActiveAndEnabled()) continue;
    if (!best || l->instanceId() < best->instanceId()) best = l;
  }
  return best;
}

void AudioSystem::StartVoice(AudioSource& source, AudioSource::Voice& voice, bool loop) {
  if (!device_ || !voice.clip) return;
  if (!voice.alSource) voice.alSource = device_->AcquireVoice();
  if (!voice.alSource) return;  // all voices busy: this sound stays voiceless (clock only)
  const float scale = voice.volumeScale;
  device_->Update(voice.alSource, HeardGain(source, scale), source.pitch * DopplerPitch(source, 0), RelativePosition(source), loop);
  device_->Start(voice.alSource, voice.clip, static_cast<float>(voice.time), loop);
  voice.started = true;
  if (globalPaused_) device_->Pause(voice.alSource);
}

void AudioSystem::StopVoice(AudioSource::Voice& voice) {
  if (device_ && voice.alSource) device_->ReleaseVoice(voice.alSource);
  voice.alSource = 0;
  voice.started = false;
}

void AudioSystem::PauseVoice(AudioSource::Voice& voice, bool paused) {
  if (!device_ || !voice.alSource) return;
  if (paused) device_->Pause(voice.alSource);
  else if (!globalPaused_) device_->Resume(voice.alSource);
}

float AudioSystem::HeardGain(const AudioSource& s, float volumeScale) const {
  if (s.mute) return 0;
  const AudioListener* l = listener();
  if (!l) return 0;
  float att = 1;
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  if (blend > 0) {
    const float d = (s.transform().position() - l->transform().position()).magnitude();
    att = 1 + (s.Attenuation(d) - 1) * blend;
  }
  return std::max(0.0f, s.volume * volumeScale * AudioListener::volume * att);
}

Vector3 AudioSystem::RelativePosition(const AudioSource& s) const {
  // Pan: a 2-D source sounds straight ahead; a 3-D one from its direction in the listener's
  // frame; partial blends lean between the two.
  const AudioListener* l = listener();
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  if (!l || blend <= 0) return Vector3{0, 0, 1};
  Vector3 local = l->transform().rotation().Inverse() * (s.transform().position() - l->transform().position());
  const float m = local.magnitude();
  local = m > 1e-4f ? local / m : Vector3{0, 0, 1};
  Vector3 dir = Vector3{0, 0, 1} * (1 - blend) + local * blend;
  const float dm = dir.magnitude();
  return dm > 1e-4f ? dir / dm : Vector3{0, 0, 1};
}

float AudioSystem::DopplerPitch(const AudioSource& s, float dt) const {
  const AudioListener* l = listener();
  if (!l || dt <= 0 || s.dopplerLevel <= 0 || s.spatialBlend <= 0 || !s.hasLastPosition_) return 1;
  const Vector3 toSource = s.transform().position() - l->transform().position();
  const float dist = toSource.magnitude();
  if (dist < 1e-4f) return 1;
  const Vector3 dir = toSource / dist;
  const Vector3 sourceVelocity = (s.transform().position() - s.lastPosition_) / dt;
  const float limit = kSpeedOfSound * 0.5f;  // teleports must not make absurd shifts
  const float vl = std::clamp(Vector3::Dot(listenerVelocity_, dir) * s.dopplerLevel, -limit, limit);  // towards the source
  const float vs = std::clamp(Vector3::Dot(sourceVelocity, dir) * s.dopplerLevel, -limit, limit);     // away from the listener
  const float f = (kSpeedOfSound + vl) / (kSpeedOfSound + vs);
  return 1 + (f - 1) * std::clamp(s.spatialBlend, 0.0f, 1.0f);
}

void AudioSystem::Refresh(AudioSource& s, float dt) {
  if (!device_) return;
  const Vector3 rel = RelativePosition(s);
  const float pitch = std::max(0.0f, s.pitch) * DopplerPitch(s, dt);
  if (s.playing_) {
    if (!s.main_.alSource && !s.paused_) StartVoice(s, s.main_, s.loop);
    device_->Update(s.main_.alSource, HeardGain(s), pitch, rel, s.loop);
  }
  for (auto& v : s.oneShots_) {
    if (!v.alSource) StartVoice(s, v, false);
    device_->Update(v.alSource, HeardGain(s, v.volumeScale), pitch, rel, false);
  }
}

void AudioSystem::EndFrame() {
  const float dt = Time::unscaledDeltaTime();
  const AudioListener* l = listener();
  if (!l && !sources_.empty() && !warnedNoListener_) {
    Log::Warning("audio: there is no active AudioListener in the scene; nothing is heard");
    warnedNoListener_ = true;
  }
  if (l) {
    const Vector3 p = l->transform().position();
    listenerVelocity_ = hasListenerPosition_ && dt > 0 ? (p - listenerPosition_) / dt : Vector3{};
    listenerPosition_ = p;
    hasListenerPosition_ = true;
  }
  // Global pause: voices hold still and clocks stop.
  if (AudioListener::pause != globalPaused_) {
    globalPaused_ = AudioListener::pause;
    for (AudioSource* s : sources_) {
      if (!s->paused_) PauseVoice(s->main_, globalPaused_);
      for (auto& v : s->oneShots_) PauseVoice(v, globalPaused_);
    }
  }
  // Only the sources with something playing are visited: a silent one (nothing playing, no
  // one-shot) has no clock to advance and nothing to send the device, so its position is not
  // read. It keeps no last position for the doppler either: a sound it starts gets its shift from
  // its second frame on. Nothing below calls out of the audio module, so no source is added or
  // removed while we go; those found silent leave the list, which keeps its order.
  size_t kept = 0;
  for (size_t i = 0; i < sounding_.size(); ++i) {
    AudioSource* s = sounding_[i];
    if (!s->playing_ && s->oneShots_.empty()) {  // stopped since its last frame
      s->sounding_ = false;
      s->hasLastPosition_ = false;
      continue;
    }
    sounding_[kept++] = s;
    // A clip swapped under a playing source stops it; the next Play starts the new clip.
    if (s->playing_ && s->clip.get() != s->main_.clip.get()) s->Stop();
    if (!globalPaused_) {
      if (s->playing_ && !s->paused_) {
        const float len = s->main_.clip ? s->main_.clip->length() : 0.0f;
        s->main_.time += static_cast<double>(dt) * std::max(0.0f, s->pitch);
        if (len <= 0) {
          s->playing_ = false;
          s->main_.time = 0;
          StopVoice(s->main_);
        } else if (s->main_.time >= len) {
          if (s->loop) {
            s->main_.time = std::fmod(s->main_.time, static_cast<double>(len));
          } else {
            s->playing_ = false;
            s->main_.time = 0;
            StopVoice(s->main_);
          }
        }
      }
      for (auto& v : s->oneShots_) v.time += static_cast<double>(dt) * std::max(0.0f, s->pitch);
      for (auto it = s->oneShots_.begin(); it != s->oneShots_.end();) {
        if (!it->clip || it->time >= it->clip->length()) {
          StopVoice(*it);
          it = s->oneShots_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Positions matter only to a device (loudness, pan, doppler): the null device only clocks.
    if (!device_) continue;
    Refresh(*s, dt);
    s->lastPosition_ = s->transform().position();
    s->hasLastPosition_ = true;
  }
  sounding_.resize(kept);
}

}  // namespace engine
