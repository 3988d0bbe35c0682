#pragma once
// A car's particle effects: the tyre smoke spawned per wheel, and the two boost flames.

#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"

namespace game {

struct CarParticles {
  engine::TemplateRef brakeParticlePerfab;            // tyre-smoke template, one copy per wheel
  engine::Ref<engine::ParticleSystem> shiftParticle1;  // shown while boosting
  engine::Ref<engine::ParticleSystem> shiftParticle2;

  static void Reflect(engine::TypeBuilder<CarParticles>& t) {
    t.field("brakeParticlePerfab", &CarParticles::brakeParticlePerfab)
        .field("shiftParticle1", &CarParticles::shiftParticle1)
        .field("shiftParticle2", &CarParticles::shiftParticle2);
  }
};

}  // namespace game
