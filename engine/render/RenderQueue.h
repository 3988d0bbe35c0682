#pragma once
// What one camera draws this frame, filled by the renderers (Renderer::Submit) and drawn by the
// GL backend: opaque mesh instances grouped by mesh (one instanced draw per group), sorted front to
// back within each group and the groups by their nearest instance (a software rasteriser skips
// the shading of what is hidden behind what is already drawn), blended items sorted back to
// front, and camera-facing effect triangles (lines, trails, particles).

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/core/Bounds.h"
#include "engine/render/Plane.h"

namespace engine {

class Mesh;
class Material;

/// Per-instance values for the lit shader.
struct InstanceData {
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  glm::vec4 emission{0.0f};  // rgb added light; w = 1 for unlit
};

/// A vertex of the effect pass (world space, unlit, vertex colour with alpha).
struct EffectVertex {
  float x, y, z;
  float r, g, b, a;
};

/// The camera a queue is filled for: what renderers need to cull and face the camera.
struct RenderView {
  Vector3 position;
  Vector3 forward, right, up;
  bool orthographic = false;
  std::array<Plane, 6> planes;
  uint32_t cullingMask = 0xFFFFFFFFu;
  uint64_t frame = 0;

  /// True when the box touches the view volume.
  bool Visible(const Bounds& worldBounds) const;
};

class RenderQueue {
 public:
  struct Group {
    const Mesh* mesh = nullptr;
    bool doubleSided = false;
    std::vector<InstanceData> instances;
    std::vector<float> distances;  // squared, from the camera to each instance's bounds centre
  };
  struct Blended {
    enum class Kind { Mesh, Effect } kind = Kind::Mesh;
    float distance = 0;  // from the camera, for back-to-front order
    bool additive = false;
    bool doubleSided = false;
    const Mesh* mesh = nullptr;
    InstanceData instance;
    uint32_t firstVertex = 0, vertexCount = 0;  // effect range in effectVertices
  };

  /// A mesh drawn with a material. `glow` is extra emission (lamps whose light is on).
  void AddMesh(const Mesh& mesh, const glm::mat4& model, const Material& material, const Bounds& worldBounds,
               Color glow = Color::clear);
  /// Starts a run of effect triangles; add vertices with AddEffectVertex, three per triangle.
  void BeginEffect(bool additive, Vector3 sortPoint);
  void AddEffectVertex(Vector3 p, Color c) { effectVertices.push_back({p.x, p.y, p.z, c.r, c.g, c.b, c.a}); }
  /// Ends the run started by BeginEffect.
  void EndEffect();
  void Clear();
  /// Sorts the opaque instances and groups front to back and the blended items back to front.
  void Sort();

  RenderView view;
  std::vector<Group> groups;
  std::vector<Blended> blended;
  std::vector<EffectVertex> effectVertices;

 private:
  std::unordered_map<uint64_t, size_t> groupIndex_;
  std::vector<uint32_t> order_;              // scratch of Sort
  std::vector<InstanceData> sortedScratch_;  // scratch of Sort
  std::vector<float> sortedDistances_;       // scratch of Sort
  Blended pendingEffect_;
};

}  // namespace engine
