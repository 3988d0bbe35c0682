/*
 * Finds the mesh through the entity's MeshFilter and queues it with its world matrix. Both bounds
 * and Submit transform the mesh's local box by the same position, rotation and scale, so culling
 * agrees with the reported bounds.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/render/GeometryUtility.h"
#include "engine/render/RenderQueue.h"

namespace engine {

Mesh* MeshRenderer::mesh() const {
  // Looked up on first use and again while the cached reference is empty, so a filter added later
  // is still found.
  if (!filter_) filter_ = entity().GetComponent<MeshFilter>();
  MeshFilter* f = filter_.get();
  return f ? f->mesh.get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  const Mesh* m = mesh();
  if (!m) return Renderer::bounds();
  const Transform& t = transform();
  return GeometryUtility::TransformBounds(m->bounds(), TRS(t.position(), t.rotation(), t.lossyScale()));
}

void MeshRenderer::Submit(RenderQueue& queue) {
  const Mesh* m = mesh();
  if (!m || m->triangles().empty()) return;
  const Transform& t = transform();
  const glm::mat4 model = TRS(t.position(), t.rotation(), t.lossyScale());
  const Bounds world = GeometryUtility::TransformBounds(m->bounds(), model);
  if (!queue.view.Visible(world)) return;
  visibleFrame = queue.view.frame;
  queue.AddMesh(*m, model, drawnMaterial(), world, CurrentGlow());
}

}  // namespace engine
