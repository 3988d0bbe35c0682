/*
 * Puts GL names up for later deletion instead of deleting them. Releasing a mesh or target queues
 * its non-zero names in one process-wide list and leaves an empty record behind.
 */
#include "engine/render/GpuResources.h"

namespace engine::detail {

uint32_t& GpuGeneration() {
  static uint32_t generation = 0;
  return generation;
}

GpuGarbage& Garbage() {
  static auto* g = new GpuGarbage();  // never destroyed: resources may die during exit
  return *g;
}

void Release(GpuMesh& m) {
  // Names of an older generation are dropped unqueued: once the counter is 2, a record still
  // marked 1 is only reset.
  if (m.generation != 0 && m.generation == GpuGeneration()) {
    GpuGarbage& g = Garbage();
    if (m.vbo) g.buffers.push_back(m.vbo);
    if (m.ibo) g.buffers.push_back(m.ibo);
    if (m.vao) g.vertexArrays.push_back(m.vao);
  }
  m = GpuMesh{};
}

void Release(GpuTarget& t) {
  if (t.generation != 0 && t.generation == GpuGeneration()) {
    GpuGarbage& g = Garbage();
    if (t.fbo) g.framebuffers.push_back(t.fbo);
    if (t.color) g.textures.push_back(t.color);
    if (t.depth) g.renderbuffers.push_back(t.depth);
  }
  t = GpuTarget{};
}

}  // namespace engine::detail
