/*
 * Draws a beam as two ribbons over the same segment, a wide glow and a narrow core. Each Submit
 * measures the length through the shared ray hook and stores it in length_, which bounds() then
 * uses for culling and currentLength() reports.
 */
#include "engine/render/BeamEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderQueue.h"

namespace engine {
namespace {

// One hook shared by all beams, constructed on first use and empty until SetRayHook fills it.
BeamEffect::RayHook& Hook() {
  static BeamEffect::RayHook hook;
  return hook;
}

}  // namespace

void BeamEffect::Reflect(TypeBuilder<BeamEffect>& t) {
  t.base<Renderer>()
      .field("maxLength", &BeamEffect::maxLength)
      .field("width", &BeamEffect::width)
      .field("glowWidth", &BeamEffect::glowWidth)
      .field("coreColor", &BeamEffect::coreColor)
      .field("glowColor", &BeamEffect::glowColor)
      .field("flicker", &BeamEffect::flicker)
      .field("hitMask", &BeamEffect::hitMask)
      .method("SetMaxLength", &BeamEffect::SetMaxLength);
}

void BeamEffect::SetRayHook(RayHook hook) { Hook() = std::move(hook); }

float BeamEffect::Length() const {
  const float longest = std::max(0.0f, maxLength);
  float hit = longest;
  if (Hook() && longest > 0) {
    const Transform& t = transform();
    float d = longest;
    // d starts at the full length, and the result is clamped: with maxLength 100, a hit at 37.5
    // gives 37.5 and one at 120 gives 100.
    if (Hook()(Ray(t.position(), t.forward()), longest, hitMask.value, d)) hit = std::clamp(d, 0.0f, longest);
  }
  return hit;
}

Bounds BeamEffect::bounds() const {
  const Transform& t = transform();
  Bounds b(t.position(), Vector3::zero);
  // Before a length has been measured, the box covers the full maxLength.
  b.Encapsulate(t.position() + t.forward() * std::max(0.0f, length_ > 0 ? length_ : maxLength));
  GeometryUtility::Expand(b, glowWidth);
  return b;
}

void BeamEffect::Submit(RenderQueue& queue) {
  // Must come before bounds(), which reads length_. It also runs for beams that are then culled,
  // so currentLength() stays up to date off screen.
  length_ = Length();
  if (length_ <= 1e-4f) return;
  const Bounds b = bounds();
  if (!queue.view.Visible(b)) return;
  visibleFrame = queue.view.frame;
  const Transform& t = transform();
  const Vector3 start = t.position(), end = start + t.forward() * length_;
  const Material& m = drawnMaterial();
  // The glow breathes a little so the beam looks alive.
  const float wobble = 1.0f + flicker * std::sin(static_cast<float>(Time::unscaledTime()) * 40.0f);
  const std::vector<Vector3> pts{start, end};
  queue.BeginEffect(true, b.center);
  EmitRibbon(queue, pts, {glowWidth * wobble, glowWidth * wobble}, {glowColor * m.color, glowColor * m.color}, false);
  EmitRibbon(queue, pts, {width, width}, {coreColor * m.color, coreColor * m.color}, false);
  queue.EndEffect();
}

}  // namespace engine
