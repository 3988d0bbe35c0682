#pragma once
// The audio sources of a bike (no doors). The horn is handed to the AI driver.

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace game {

struct BikeSounds {
  engine::Ref<engine::AudioSource> IdleEngine;  // engine loop; pitch follows the engine speed
  engine::Ref<engine::AudioSource> horn;        // handed to the AI driver
  engine::Ref<engine::AudioSource> crash;       // played on impacts
  engine::Ref<engine::AudioSource> nitro;       // the boost sound

  static void Reflect(engine::TypeBuilder<BikeSounds>& t) {
    t.field("IdleEngine", &BikeSounds::IdleEngine)
        .field("horn", &BikeSounds::horn)
        .field("crash", &BikeSounds::crash)
        .field("nitro", &BikeSounds::nitro);
  }
};

}  // namespace game
