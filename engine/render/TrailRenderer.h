#pragma once
// A ribbon left behind by a moving entity: a point is recorded whenever the entity has moved
// `minVertexDistance` since the last one, and points older than `time` seconds fade out. Points
// are recorded in the render pass only (nothing happens headless).

#include <deque>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
 public:
  float time = 5.0f;                // s, life of a point
  float startWidth = 0.2f;          // m, at the entity
  float endWidth = 0.0f;            // m, at the oldest point
  Color startColor = Color::white;
  Color endColor = Color::white.WithAlpha(0);
  float minVertexDistance = 0.1f;   // m between recorded points
  bool emitting = true;             // false: no new points, old ones still fade
  bool autodestruct = false;        // destroy the entity once no point is left (after emitting)

  static void Reflect(TypeBuilder<TrailRenderer>& t);

  int positionCount() const { return static_cast<int>(points_.size()); }
  Vector3 GetPosition(int index) const;
  /// Removes every point.
  void Clear() { points_.clear(); }
  /// Records the current position and drops expired points (the render system calls it).
  void Record(double now);

  const Material& defaultMaterial() const override { return *Material::DefaultUnlit(); }
  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

 protected:
  void OnDisable() override;

 private:
  struct Point {
    Vector3 position;
    double time;
  };
  std::deque<Point> points_;
  double now_ = 0;
  bool hadPoints_ = false;
};

}  // namespace engine
