#pragma once
// The CPU side of UI drawing: screen-space triangles (pixels, origin bottom-left) with texture
// coordinates and colours, grouped in commands by texture. Widgets fill it; the GL renderer
// draws it. Tests read it headless.

#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Vector2.h"

namespace engine {

class FontAtlas;

/// Which texture a command samples.
struct UITexture {
  enum class Kind { Sprites, Font, External } kind = Kind::Sprites;
  const FontAtlas* font = nullptr;  // Kind::Font
  uint32_t native = 0;              // Kind::External: a GL texture name (RGBA)
  bool operator==(const UITexture&) const = default;
};

struct UIVertex {
  Vector2 position;  // screen pixels
  Vector2 uv;        // 0..1, v = 0 at the bottom
  Color color;
};

struct UIDrawCommand {
  UITexture texture;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class UIDrawList {
 public:
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UIDrawCommand> commands;

  void Clear();
  /// A quad p0..p3 counter-clockwise (bottom-left, bottom-right, top-right, top-left).
  void AddQuad(const UITexture& tex, const Vector2 p[4], const Vector2 uv[4], const Color& color);
  /// A convex fan around `center` through `rim` points in order.
  void AddFan(const UITexture& tex, Vector2 center, Vector2 centerUv, const std::vector<Vector2>& rim,
              const std::vector<Vector2>& rimUv, const Color& color);
  /// Area covered by the triangles of all commands (pixels²), for tests.
  float CoveredArea() const;

 private:
  UIDrawCommand& CommandFor(const UITexture& tex);
};

}  // namespace engine
