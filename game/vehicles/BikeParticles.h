#pragma once
// A bike's particle effects: the tyre smoke spawned per wheel, and the two boost flames.

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/render/ParticleSystem.h"

namespace game {

struct BikeParticles {
  engine::TemplateRef brakeParticlePrefab;             // tyre-smoke template, one copy per wheel
  engine::Ref<engine::ParticleSystem> shiftParticle1;  // shown while boosting
  engine::Ref<engine::ParticleSystem> shiftParticle2;

  static void Reflect(engine::TypeBuilder<BikeParticles>& t) {
    t.field("brakeParticlePrefab", &BikeParticles::brakeParticlePrefab)
        .field("shiftParticle1", &BikeParticles::shiftParticle1)
        .field("shiftParticle2", &BikeParticles::shiftParticle2);
  }
};

}  // namespace game
