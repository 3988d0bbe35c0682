#pragma once
// An axis-aligned rectangle: position of its lower-left corner and its size (viewport rects in
// 0..1 of the target, pixel rects in pixels; +y up).

#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"

namespace engine {

struct Rect {
  float x = 0;       // left edge
  float y = 0;       // bottom edge
  float width = 0;
  float height = 0;

  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  bool operator==(const Rect&) const = default;

  static void Reflect(TypeBuilder<Rect>& t) {
    t.field("x", &Rect::x).field("y", &Rect::y).field("width", &Rect::width).field("height", &Rect::height);
  }
};

}  // namespace engine
