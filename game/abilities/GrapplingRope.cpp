#include "game/abilities/GrapplingRope.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "game/abilities/GrappleSystem.h"

namespace game {

using namespace engine;

void GrapplingRope::Reflect(TypeBuilder<GrapplingRope>& t) {
  t.field("quality", &GrapplingRope::quality)
      .field("damper", &GrapplingRope::damper)
      .field("strength", &GrapplingRope::strength)
      .field("velocity", &GrapplingRope::velocity)
      .field("waveCount", &GrapplingRope::waveCount)
      .field("waveHeight", &GrapplingRope::waveHeight)
      .field("affectCurve", &GrapplingRope::affectCurve)
      .field("currentGrapplePosition", &GrapplingRope::currentGrapplePosition);
}

void GrapplingRope::Awake() {
  grappleSystem = GetComponent<GrappleSystem>();
  lr = GetComponent<LineRenderer>();
  spring.SetTarget(0);
}

void GrapplingRope::LateUpdate() { DrawRope(); }

void GrapplingRope::DrawRope() {
  GrappleSystem* grapple = grappleSystem.get();
  LineRenderer* line = lr.get();
  if (!grapple || !line) return;
  const Transform* hand = grapple->ropeStartPoint.get();
  const Vector3 start = hand ? hand->position() : transform().position();

  if (!grapple->isGrappling) {
    currentGrapplePosition = start;
    spring.Reset();
    if (line->positionCount() > 0) line->SetPositionCount(0);
    return;
  }

  // Zero or negative segment counts would divide by zero below (NaN points) or ask for a
  // negative point count: the rope always has at least one segment.
  const int segments = std::max(1, quality);
  if (line->positionCount() == 0) {  // first frame of a swing: throw the wave
    spring.SetVelocity(velocity);
    line->SetPositionCount(segments + 1);
  } else if (line->positionCount() != segments + 1) {
    line->SetPositionCount(segments + 1);
  }

  const float dt = Time::deltaTime();
  spring.SetDamper(damper);
  spring.SetStrength(strength);
  spring.Update(dt);

  const Vector3 grapplePoint = grapple->GetGrapplePoint();
  // A direction across the rope: world up turned the way the rope looks.
  const Vector3 up = Quaternion::LookRotation((grapplePoint - start).normalized()) * Vector3::up;
  currentGrapplePosition = Vector3::Lerp(currentGrapplePosition, grapplePoint, dt * 12);

  for (int i = 0; i <= segments; ++i) {
    const float delta = static_cast<float>(i) / static_cast<float>(segments);
    const Vector3 offset =
        up * waveHeight * std::sin(delta * waveCount * Mathf::PI) * spring.Value() * affectCurve.Evaluate(delta);
    line->SetPosition(i, Vector3::Lerp(start, currentGrapplePosition, delta) + offset);
  }
}

}  // namespace game
