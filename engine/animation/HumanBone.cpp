/*
 * Registers the bone's four data fields with the reflection builder, each under its member name.
 */
#include "engine/animation/HumanBone.h"

#include "engine/core/Reflect.h"

namespace engine {

void HumanBone::Reflect(TypeBuilder<HumanBone>& t) {
  t.field("bone", &HumanBone::bone).field("axis", &HumanBone::axis).field("length", &HumanBone::length).field(
      "radius", &HumanBone::radius);
}

}  // namespace engine
