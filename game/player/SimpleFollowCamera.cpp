/*
 * Places the camera from the target's horizontal heading, easing only the position; the aim snaps
 * to the target each frame.
 */
#include "game/player/SimpleFollowCamera.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace game {

using namespace engine;

void SimpleFollowCamera::Reflect(TypeBuilder<SimpleFollowCamera>& t) {
  t.field("target", &SimpleFollowCamera::target)
      .field("distance", &SimpleFollowCamera::distance)
      .field("height", &SimpleFollowCamera::height)
      .field("lookHeight", &SimpleFollowCamera::lookHeight)
      .field("followSharpness", &SimpleFollowCamera::followSharpness);
}

void SimpleFollowCamera::LateUpdate() {
  // Retried every frame until a tagged entity exists; the camera stays put meanwhile.
  if (!target) {
    if (Entity* p = World::Current().FindWithTag("Player")) target = &p->transform();
    if (!target) return;
  }
  Vector3 back = target->forward();
  back.y = 0;
  // A target facing straight up or down has no horizontal heading, so world forward replaces it.
  back = back.sqrMagnitude() > 1e-6f ? back.normalized() : Vector3::forward;
  const Vector3 wanted = target->position() - back * distance + Vector3::up * height;
  // Frame-rate independent: at sharpness 6 and 1/60 s, k = 1 - e^-0.1, about 0.095.
  const float k = 1.0f - std::exp(-followSharpness * Time::unscaledDeltaTime());
  transform().SetPosition(Vector3::Lerp(transform().position(), wanted, k));
  transform().LookAt(target->position() + Vector3::up * lookHeight);
}

}  // namespace game
