#pragma once
// The audio sources of a car. The door sounds are played by the vehicle entry, the horn by the
// AI driver.

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace game {

struct CarSounds {
  engine::Ref<engine::AudioSource> IdleEngine;  // engine loop; pitch follows the engine speed
  engine::Ref<engine::AudioSource> crash;       // played on impacts
  engine::Ref<engine::AudioSource> horn;        // handed to the AI driver
  engine::Ref<engine::AudioSource> nitro;       // the boost sound
  engine::Ref<engine::AudioSource> closeDoor;
  engine::Ref<engine::AudioSource> openDoor;

  static void Reflect(engine::TypeBuilder<CarSounds>& t) {
    t.field("IdleEngine", &CarSounds::IdleEngine)
        .field("crash", &CarSounds::crash)
        .field("horn", &CarSounds::horn)
        .field("nitro", &CarSounds::nitro)
        .field("closeDoor", &CarSounds::closeDoor)
        .field("openDoor", &CarSounds::openDoor);
  }
};

}  // namespace game
