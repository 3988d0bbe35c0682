#include "game/vehicles/RearLookAt.h"

namespace game {

using namespace engine;

void RearLookAt::Reflect(TypeBuilder<RearLookAt>& t) {
  t.field("target", &RearLookAt::target).field("position", &RearLookAt::position);
}

void RearLookAt::Update() {
  Transform* t = target.get();
  if (!t) return;
  // A zero direction gives the identity rotation (no NaN).
  transform().SetLocalRotation(
      Quaternion::LookRotation(transform().localPosition() - t->localPosition() + position));
}

}  // namespace game
