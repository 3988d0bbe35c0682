/*
 * Collects one camera's draw items and orders them for drawing. The view must be set first, since
 * distances are measured from its position as items arrive. Opaque meshes go into groups, while
 * blended meshes and effect runs share one list; Sort comes after the last item and Clear before
 * the next fill.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

bool RenderView::Visible(const Bounds& b) const {
  for (const Plane& p : planes) {
    const Vector3& n = p.normal;
    // The box's reach along the plane normal. A box is rejected only when wholly behind one plane,
    // so one near a corner of the volume may pass while outside it.
    const float r = b.extents.x * std::fabs(n.x) + b.extents.y * std::fabs(n.y) + b.extents.z * std::fabs(n.z);
    if (Vector3::Dot(n, b.center) + p.distance + r < 0) return false;
  }
  return true;
}

void RenderQueue::AddMesh(const Mesh& mesh, const glm::mat4& model, const Material& m, const Bounds& worldBounds,
                          Color glow) {
  InstanceData d;
  d.model = model;
  d.color = {m.color.r, m.color.g, m.color.b, m.color.a};
  d.emission = {m.emission.r + glow.r, m.emission.g + glow.g, m.emission.b + glow.b, m.unlit ? 1.0f : 0.0f};
  if (m.blended()) {
    Blended b;
    b.kind = Blended::Kind::Mesh;
    b.distance = (worldBounds.center - view.position).sqrMagnitude();
    b.additive = m.additive;
    b.doubleSided = m.doubleSided;
    b.mesh = &mesh;
    b.instance = d;
    blended.push_back(b);
    return;
  }
  // The low bit holds the sidedness: id 5 gives 10 or 11. Colour and emission travel per instance,
  // so different materials can share a group.
  const uint64_t key = (static_cast<uint64_t>(mesh.id()) << 1) | (m.doubleSided ? 1u : 0u);
  auto [it, inserted] = groupIndex_.try_emplace(key, groups.size());
  if (inserted) {
    groups.emplace_back();
    groups.back().mesh = &mesh;
    groups.back().doubleSided = m.doubleSided;
  }
  groups[it->second].instances.push_back(d);
  groups[it->second].distances.push_back((worldBounds.center - view.position).sqrMagnitude());
}

// There is one pending run, so runs cannot nest; its vertices are those appended before EndEffect.
void RenderQueue::BeginEffect(bool additive, Vector3 sortPoint) {
  pendingEffect_ = Blended{};
  pendingEffect_.kind = Blended::Kind::Effect;
  pendingEffect_.additive = additive;
  pendingEffect_.doubleSided = true;
  pendingEffect_.distance = (sortPoint - view.position).sqrMagnitude();
  pendingEffect_.firstVertex = static_cast<uint32_t>(effectVertices.size());
}

void RenderQueue::EndEffect() {
  pendingEffect_.vertexCount = static_cast<uint32_t>(effectVertices.size()) - pendingEffect_.firstVertex;
  // A run with less than one triangle is not listed, though its vertices stay in the buffer until
  // Clear.
  if (pendingEffect_.vertexCount >= 3) blended.push_back(pendingEffect_);
}

void RenderQueue::Clear() {
  groups.clear();
  groupIndex_.clear();
  blended.clear();
  effectVertices.clear();
}

void RenderQueue::Sort() {
  for (Group& g : groups) {
    const size_t n = g.instances.size();
    if (n < 2) continue;
    // Sorts indices first, then moves instances and distances by the same order so that they stay
    // paired.
    order_.resize(n);
    for (size_t i = 0; i < n; ++i) order_[i] = static_cast<uint32_t>(i);
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return g.distances[a] < g.distances[b]; });
    sortedScratch_.resize(n);
    sortedDistances_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      sortedScratch_[i] = g.instances[order_[i]];
      sortedDistances_[i] = g.distances[order_[i]];
    }
    g.instances.swap(sortedScratch_);
    g.distances.swap(sortedDistances_);
  }
  // Relies on the pass above: front() is now each group's nearest instance.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    const float da = a.distances.empty() ? 0.0f : a.distances.front();
    const float db = b.distances.empty() ? 0.0f : b.distances.front();
    return da < db;
  });
  groupIndex_.clear();  // indices changed; the queue is complete once sorted
  std::stable_sort(blended.begin(), blended.end(), [](const Blended& a, const Blended& b) { return a.distance > b.distance; });
}

}  // namespace engine
