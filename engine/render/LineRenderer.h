#pragma once
// A polyline drawn as a flat ribbon that faces the camera (the grapple rope, beams). Width and
// colour run from the start values at the first point to the end values at the last, along the
// line's length. With no points nothing is drawn.

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector3.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;   // points, world space (or local with useWorldSpace off)
  float startWidth = 0.1f;          // m
  float endWidth = 0.1f;            // m
  float widthMultiplier = 1.0f;     // scales both widths
  Color startColor = Color::white;  // multiplied by the material colour
  Color endColor = Color::white;
  bool useWorldSpace = true;        // false: points are in the entity's local space
  bool loop = false;                // joins the last point back to the first

  static void Reflect(TypeBuilder<LineRenderer>& t);

  int positionCount() const { return static_cast<int>(positions.size()); }
  /// Grows (new points at the origin) or shrinks the point list; negative counts read as 0.
  void SetPositionCount(int count);
  /// Out-of-range indices are refused with an error.
  void SetPosition(int index, Vector3 position);
  Vector3 GetPosition(int index) const;
  void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
  void SetWidth(float start, float end) {
    startWidth = start;
    endWidth = end;
  }
  void SetColors(Color start, Color end) {
    startColor = start;
    endColor = end;
  }

  const Material& defaultMaterial() const override { return *Material::DefaultUnlit(); }
  Bounds bounds() const override;
  void Submit(RenderQueue& queue) override;

 private:
  std::vector<Vector3> WorldPoints() const;
};

/// Appends a camera-facing ribbon through `points` to the queue's current effect run; widths and
/// colours are interpolated along the length (shared by lines and trails).
void EmitRibbon(RenderQueue& queue, const std::vector<Vector3>& points, const std::vector<float>& widths,
                const std::vector<Color>& colors, bool loop);

}  // namespace engine
