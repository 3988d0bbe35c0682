#pragma once
// Draws the mesh of the MeshFilter on the same entity with the renderer's material, lit by the
// scene's lights. Opaque meshes are drawn instanced, grouped by mesh, so thousands of boxes cost
// a handful of draw calls.

#include "engine/core/Object.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  static void Reflect(TypeBuilder<MeshRenderer>& t) { t.base<Renderer>(); }

  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;
  /// The mesh drawn (from the MeshFilter), or null.
  Mesh* mesh() const;

 private:
  mutable Ref<MeshFilter> filter_;
};

}  // namespace engine
