/*
 * Registers listeners with the world's AudioSystem, which picks the one that is heard; the static
 * volume and pause are shared by all listeners.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

float AudioListener::volume = 1;
bool AudioListener::pause = false;

AudioListener* AudioListener::Current() {
  World* w = World::TryCurrent();
  AudioSystem* s = w ? w->GetSystem<AudioSystem>() : nullptr;
  return s ? s->listener() : nullptr;
}

void AudioListener::Awake() {
  AudioSystem& s = AudioSystem::Get();
  if (s.listener() && s.listener() != this)
    Log::Warning("audio: more than one AudioListener; '" + s.listener()->entity().name + "' is heard, '" + entity().name + "' is not");
  s.AddListener(this);
}

void AudioListener::OnDestroy() {
  // Uses GetSystem rather than Get, so teardown does not create an audio system.
  if (AudioSystem* s = World::Current().GetSystem<AudioSystem>()) s->RemoveListener(this);
}

}  // namespace engine
