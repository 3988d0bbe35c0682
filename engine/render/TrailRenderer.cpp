/*
 * Keeps a time-ordered queue of positions an entity has passed and turns it into a ribbon whose
 * width and colour change with age. Record appends at the back, expires from the front and stores
 * the clock that Submit measures ages against, so it should run before Submit in a frame.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderQueue.h"

namespace engine {

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
  t.base<Renderer>()
      .field("time", &TrailRenderer::time)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("emitting", &TrailRenderer::emitting)
      .field("autodestruct", &TrailRenderer::autodestruct);
}

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero;
  return points_[static_cast<size_t>(index)].position;
}

// An emitting trail refills an empty queue within the same call, so autodestruct can only fire
// once emitting is off.
void TrailRenderer::Record(double now) {
  now_ = now;
  while (!points_.empty() && now - points_.front().time > static_cast<double>(time)) points_.pop_front();
  if (emitting) {
    const Vector3 p = transform().position();
    if (points_.empty() || Vector3::Distance(points_.back().position, p) >= minVertexDistance)
      points_.push_back({p, now});
  }
  // Stays set once a point exists, so a trail that has not emitted yet is not destroyed for being
  // empty.
  if (!points_.empty()) hadPoints_ = true;
  if (autodestruct && hadPoints_ && points_.empty() && !entity().destroyPending())
    World::Current().Destroy(&entity());
}

void TrailRenderer::OnDisable() {
  // Without this, enabling the trail again elsewhere could draw a ribbon from the old place to the
  // new one.
  points_.clear();
  Renderer::OnDisable();
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) return Renderer::bounds();
  Bounds b(points_.front().position, Vector3::zero);
  for (const Point& p : points_) b.Encapsulate(p.position);
  // The entity may have moved on since the last recorded point, and Submit draws up to it.
  b.Encapsulate(transform().position());
  GeometryUtility::Expand(b, std::max(startWidth, endWidth));
  return b;
}

void TrailRenderer::Submit(RenderQueue& queue) {
  if (points_.empty()) return;
  const Bounds b = bounds();
  if (!queue.view.Visible(b)) return;
  visibleFrame = queue.view.frame;
  // Newest first: the head sits at the entity, the tail at the oldest point.
  std::vector<Vector3> pts;
  std::vector<float> widths;
  std::vector<Color> colors;
  const Material& m = drawnMaterial();
  const Vector3 head = transform().position();
  auto add = [&](Vector3 p, double born) {
    // With time 5, startWidth 0.2 and endWidth 0, a point 2 s old gets f = 0.4 and a width of
    // 0.12.
    const float age = time > 0 ? static_cast<float>((now_ - born) / static_cast<double>(time)) : 1.0f;
    const float f = age < 0 ? 0 : (age > 1 ? 1 : age);
    pts.push_back(p);
    widths.push_back(startWidth + (endWidth - startWidth) * f);
    colors.push_back(Color::Lerp(startColor, endColor, f) * m.color);
  };
  // Joins the ribbon to the entity between recordings; a head on top of the newest point would add
  // a segment of almost no length.
  if (emitting && Vector3::Distance(points_.back().position, head) > 1e-4f) add(head, now_);
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) add(it->position, it->time);
  if (pts.size() < 2) return;
  queue.BeginEffect(m.additive, b.center);
  EmitRibbon(queue, pts, widths, colors, false);
  queue.EndEffect();
}

}  // namespace engine
