#pragma once
// Bookkeeping shared by the CPU-side resources (meshes, render textures) and the GL backend,
// without any GL call: a resource remembers the names the backend gave it and the context
// generation they belong to; when it dies, its names go to a queue that the backend deletes at
// the start of its next frame. A new GL context bumps the generation, so names of an old context
// are never reused or deleted by mistake.

#include <cstdint>
#include <vector>

namespace engine::detail {

struct GpuMesh {
  uint32_t vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;     // Mesh::version() uploaded
  uint32_t generation = 0;  // context generation of the names
  int indexCount = 0;
  bool drawable = false;    // false when the data failed validation
};

struct GpuTarget {
  uint32_t fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  uint32_t generation = 0;
};

struct GpuGarbage {
  std::vector<uint32_t> buffers, vertexArrays, framebuffers, textures, renderbuffers;
};

/// Generation of the live GL context (0 = none).
uint32_t& GpuGeneration();
GpuGarbage& Garbage();
void Release(GpuMesh& m);
void Release(GpuTarget& t);

}  // namespace engine::detail
