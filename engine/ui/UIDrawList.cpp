/*
 * Collects triangles into shared vertex and index arrays, with commands marking which index range
 * uses which texture. AddQuad and AddFan first get a command from CommandFor, then append geometry
 * and raise that command's indexCount themselves.
 */
#include "engine/ui/UIDrawList.h"

#include <cmath>

namespace engine {

void UIDrawList::Clear() {
  vertices.clear();
  indices.clear();
  commands.clear();
}

UIDrawCommand& UIDrawList::CommandFor(const UITexture& tex) {
  // Consecutive draws with the same texture share one command (draw order is kept).
  if (commands.empty() || !(commands.back().texture == tex)) {
    UIDrawCommand c;
    c.texture = tex;
    // Must be read before the caller appends its indices, as it marks where the new command's
    // range begins.
    c.firstIndex = static_cast<uint32_t>(indices.size());
    commands.push_back(c);
  }
  return commands.back();
}

void UIDrawList::AddQuad(const UITexture& tex, const Vector2 p[4], const Vector2 uv[4], const Color& color) {
  UIDrawCommand& cmd = CommandFor(tex);
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], color});
  // Two triangles share the diagonal p0-p2, both keeping the corners' winding.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
  cmd.indexCount += 6;
}

void UIDrawList::AddFan(const UITexture& tex, Vector2 center, Vector2 centerUv, const std::vector<Vector2>& rim,
                        const std::vector<Vector2>& rimUv, const Color& color) {
  if (rim.size() < 2) return;
  UIDrawCommand& cmd = CommandFor(tex);
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({center, centerUv, color});
  for (size_t i = 0; i < rim.size(); ++i) vertices.push_back({rim[i], rimUv[i], color});
  // The fan is left open: n rim points give n - 1 triangles, so a full circle must repeat its
  // first point at the end. rimUv needs an entry for each rim point.
  for (uint32_t i = 0; i + 1 < rim.size(); ++i) {
    indices.push_back(base);
    indices.push_back(base + 1 + i);
    indices.push_back(base + 2 + i);
    cmd.indexCount += 3;
  }
}

float UIDrawList::CoveredArea() const {
  float area = 0;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vector2 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position, c = vertices[indices[i + 2]].position;
    // Half the cross product of two edges; the absolute value makes winding irrelevant.
    // Overlapping triangles count repeatedly.
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

}  // namespace engine
