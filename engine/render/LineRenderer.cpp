/*
 * Turns a list of points into a ribbon of triangles that faces the camera. Submit brings the
 * points into world space, culls them by padded bounds, derives a width and colour for each point
 * from the distance covered so far, and passes these arrays to EmitRibbon between BeginEffect and
 * EndEffect. EmitRibbon keeps no state of its own and writes into the effect run its caller has
 * opened.
 */
#include "engine/render/LineRenderer.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderQueue.h"

namespace engine {

void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
  t.base<Renderer>()
      .field("positions", &LineRenderer::positions)
      .field("startWidth", &LineRenderer::startWidth)
      .field("endWidth", &LineRenderer::endWidth)
      .field("widthMultiplier", &LineRenderer::widthMultiplier)
      .field("startColor", &LineRenderer::startColor)
      .field("endColor", &LineRenderer::endColor)
      .field("useWorldSpace", &LineRenderer::useWorldSpace)
      .field("loop", &LineRenderer::loop);
}

void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<size_t>(count < 0 ? 0 : count), Vector3::zero); }

void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer on '" + entity().name + "': SetPosition index " + std::to_string(index) +
               " out of bounds (positionCount " + std::to_string(positionCount()) + ")");
    return;
  }
  positions[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3::zero;
  return positions[static_cast<size_t>(index)];
}

// The result is a fresh copy in both modes; local points go through the current transform, so they
// follow the entity.
std::vector<Vector3> LineRenderer::WorldPoints() const {
  if (useWorldSpace) return positions;
  std::vector<Vector3> out;
  out.reserve(positions.size());
  for (const Vector3& p : positions) out.push_back(transform().TransformPoint(p));
  return out;
}

Bounds LineRenderer::bounds() const {
  const std::vector<Vector3> pts = WorldPoints();
  if (pts.empty()) return Renderer::bounds();
  // Starting from the first point keeps the world origin out of the box unless the line passes
  // there.
  Bounds b(pts[0], Vector3::zero);
  for (const Vector3& p : pts) b.Encapsulate(p);
  GeometryUtility::Expand(b, std::max(startWidth, endWidth) * widthMultiplier);
  return b;
}

void LineRenderer::Submit(RenderQueue& queue) {
  if (positions.size() < 2) return;
  const std::vector<Vector3> pts = WorldPoints();
  Bounds b(pts[0], Vector3::zero);
  for (const Vector3& p : pts) b.Encapsulate(p);
  GeometryUtility::Expand(b, std::max(startWidth, endWidth) * widthMultiplier);
  if (!queue.view.Visible(b)) return;
  visibleFrame = queue.view.frame;

  // Widths and colours along the length (fraction of the total length at each point).
  const size_t n = pts.size();
  std::vector<float> along(n, 0.0f);
  for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vector3::Distance(pts[i - 1], pts[i]);
  const float total = along[n - 1] > 1e-6f ? along[n - 1] : 1.0f;
  const Material& m = drawnMaterial();
  std::vector<float> widths(n);
  std::vector<Color> colors(n);
  for (size_t i = 0; i < n; ++i) {
    // Points at distances 0, 1 and 4 get the fractions 0, 0.25 and 1. If all points coincide there
    // is no length to divide by, so the index decides: three points get 0, 0.5 and 1.
    const float f = n > 1 && along[n - 1] > 1e-6f ? along[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
    widths[i] = (startWidth + (endWidth - startWidth) * f) * widthMultiplier;
    // Emission is added with alpha 0, so it brightens the line without making it more opaque.
    colors[i] = Color::LerpUnclamped(startColor, endColor, f) * m.color + m.emission.WithAlpha(0);
  }
  queue.BeginEffect(m.additive, b.center);
  EmitRibbon(queue, pts, widths, colors, loop);
  queue.EndEffect();
}

// Both widths and colors are indexed by point, so they need at least as many entries as pts.
void EmitRibbon(RenderQueue& queue, const std::vector<Vector3>& pts, const std::vector<float>& widths,
                const std::vector<Color>& colors, bool loop) {
  const size_t n = pts.size();
  if (n < 2) return;
  const RenderView& v = queue.view;
  auto sideAt = [&](size_t i) {
    // The tangent runs from the previous to the next neighbour, so adjoining segments share one
    // side vector and meet without a gap. At an open end the point stands in for its missing
    // neighbour.
    const size_t prev = i > 0 ? i - 1 : (loop ? n - 1 : i);
    const size_t next = i + 1 < n ? i + 1 : (loop ? 0 : i);
    Vector3 tangent = (pts[next] - pts[prev]).normalized();
    if (tangent == Vector3::zero) tangent = v.forward;
    const Vector3 toEye = v.orthographic ? -v.forward : (v.position - pts[i]).normalized();
    Vector3 side = Vector3::Cross(tangent, toEye).normalized();
    // A line pointing straight at the eye has no sideways direction; the camera's right keeps its
    // width from collapsing to zero.
    if (side == Vector3::zero) side = v.right;
    return side * (widths[i] * 0.5f);
  };
  std::vector<Vector3> sides(n);
  for (size_t i = 0; i < n; ++i) sides[i] = sideAt(i);
  // A loop of n points has n segments. The modulo joins the last point to point 0, and that
  // segment blends from the end values back to the start values.
  const size_t segments = loop ? n : n - 1;
  for (size_t s = 0; s < segments; ++s) {
    const size_t a = s, b = (s + 1) % n;
    const Vector3 a0 = pts[a] - sides[a], a1 = pts[a] + sides[a];
    const Vector3 b0 = pts[b] - sides[b], b1 = pts[b] + sides[b];
    queue.AddEffectVertex(a0, colors[a]);
    queue.AddEffectVertex(b0, colors[b]);
    queue.AddEffectVertex(b1, colors[b]);
    queue.AddEffectVertex(a0, colors[a]);
    queue.AddEffectVertex(b1, colors[b]);
    queue.AddEffectVertex(a1, colors[a]);
  }
}

}  // namespace engine
