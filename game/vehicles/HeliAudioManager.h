#pragma once
// The helicopter's engine loop. The clip starts at start and loops; its pitch is smoothed every
// frame (through Movement) towards the pitch of the engine state: moving, hovering or off.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace game {

class HeliAudioManager : public engine::Component {
 public:
  float onPitch = 1;            // pitch with the engine on and no input
  float movingPitch = 1.2f;     // pitch with the engine on and any input
  float offPitch = 0;           // pitch with the engine off
  float pitchSmoothness = 1;    // s, smooth time towards the moving pitch (× 2.5 for the others)
  engine::AssetRef<engine::AudioClip> audioClip;  // the engine loop; unset = no sound

  /// One step of the pitch smoothing for the engine state.
  void SetPitch(bool isEnable, bool isMoving);
  float currentPitch() const { return finalPitch; }

  static void Reflect(engine::TypeBuilder<HeliAudioManager>& t);

 protected:
  void Start() override;

 private:
  float pitchVel = 0;    // smoothing velocity (1/s)
  float finalPitch = 0;  // current pitch
  engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace game
