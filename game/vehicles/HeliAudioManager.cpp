/*
 * Starts the looping clip once; afterwards SetPitch moves finalPitch one frame's step towards the
 * target for the two flags, keeping its smoothing state between calls, so it has to run once a
 * frame.
 */
#include "game/vehicles/HeliAudioManager.h"

#include "engine/core/Time.h"

using namespace engine;

namespace game {

void HeliAudioManager::Reflect(TypeBuilder<HeliAudioManager>& t) {
  t.field("onPitch", &HeliAudioManager::onPitch)
      .field("movingPitch", &HeliAudioManager::movingPitch)
      .field("offPitch", &HeliAudioManager::offPitch)
      .field("pitchSmoothness", &HeliAudioManager::pitchSmoothness)
      .field("pitchVel", &HeliAudioManager::pitchVel)
      .field("finalPitch", &HeliAudioManager::finalPitch)
      .field("audioClip", &HeliAudioManager::audioClip);
}

void HeliAudioManager::Start() {
  audioSource = entity().GetComponent<AudioSource>();
  if (audioClip && audioSource) {
    audioSource->loop = true;
    audioSource->clip = audioClip;
    audioSource->Play();
  }
}

void HeliAudioManager::SetPitch(bool isEnable, bool isMoving) {
  float target = offPitch;
  float smoothTime = 2.5f * pitchSmoothness;
  if (isEnable && isMoving) {
    target = movingPitch;
    smoothTime = pitchSmoothness;
  } else if (isEnable) {
    target = onPitch;
  }
  // With the defaults, engine on and no input eases from 0 towards 1 with a smooth time of 2.5 × 1
  // = 2.5 s. The value advances even without an AudioSource, so currentPitch() still follows the
  // engine.
  finalPitch = Mathf::SmoothDamp(finalPitch, target, pitchVel, smoothTime, Mathf::Infinity, Time::deltaTime());
  if (AudioSource* s = audioSource.get()) s->pitch = finalPitch;
}

}  // namespace game
