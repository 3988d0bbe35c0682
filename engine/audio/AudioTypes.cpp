/*
 * Makes both audio components known to the type registry and lets clips load by name.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioTypes() {
  RegisterType<AudioSource>();
  RegisterType<AudioListener>();
  AssetLoader<AudioClip>::Set(&AudioClip::LoadAsset);
}

}  // namespace engine
