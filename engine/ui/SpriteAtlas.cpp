#include "engine/ui/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {
namespace {

/// Coverage of a signed distance (pixels, negative inside) with a one-pixel soft edge.
uint8_t Coverage(float dist) { return static_cast<uint8_t>(std::clamp(0.5f - dist, 0.0f, 1.0f) * 255.0f + 0.5f); }

/// Signed distance to a triangle's edges (negative inside), approximate but fine for icons.
float TriangleDistance(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  auto edge = [](Vector2 p0, Vector2 e0, Vector2 e1) {
    const Vector2 e = e1 - e0;
    const Vector2 n = Vector2{e.y, -e.x}.normalized();  // outward for counter-clockwise triangles
    return Vector2::Dot(p0 - e0, n);
  };
  return std::max({edge(p, a, b), edge(p, b, c), edge(p, c, a)});
}

}  // namespace

const SpriteAtlas& SpriteAtlas::Get() {
  static const SpriteAtlas atlas;
  return atlas;
}

SpriteAtlas::SpriteAtlas() {
  pixels_.assign(static_cast<size_t>(width_ * height_), 0);
  auto draw = [&](int x0, int y0, int w, int h, const std::function<float(Vector2)>& sdf) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels_[static_cast<size_t>((y0 + y) * width_ + x0 + x)] = Coverage(sdf({x + 0.5f, y + 0.5f}));
  };
  auto region = [&](const char* name, int x0, int y0, int w, int h, float border = 0, float corner = 0) {
    // Half-texel inset keeps bilinear filtering inside the region.
    Sprite s;
    s.uv = Rect{(x0 + 0.5f) / width_, (y0 + 0.5f) / height_, (w - 1.0f) / width_, (h - 1.0f) / height_};
    s.border = border;
    s.cornerUnits = corner;
    sprites_.emplace_back(name, s);
  };
  // solid: an 8x8 block, sampled in its middle.
  draw(0, 0, 8, 8, [](Vector2) { return -10.0f; });
  sprites_.emplace_back("solid", Sprite{Rect{4.0f / width_, 4.0f / height_, 0, 0}, 0, 0});
  // rounded: 64x64 with 16 px corners, nine-sliced at 16/64.
  draw(8, 0, 64, 64, [](Vector2 p) {
    const float r = 16, half = 31.5f;
    const float qx = std::abs(p.x - 32) - (half - r), qy = std::abs(p.y - 32) - (half - r);
    return Vector2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.magnitude() + std::min(std::max(qx, qy), 0.0f) - r;
  });
  region("rounded", 8, 0, 64, 64, 0.25f, 12);
  // circle and ring: 128x128.
  draw(80, 0, 128, 128, [](Vector2 p) { return (p - Vector2{64, 64}).magnitude() - 63; });
  region("circle", 80, 0, 128, 128);
  draw(216, 0, 128, 128, [](Vector2 p) {
    const float d = (p - Vector2{64, 64}).magnitude();
    return std::max(d - 63, 49 - d);
  });
  region("ring", 216, 0, 128, 128);
  // arrows: 64x64 triangles pointing each way.
  draw(352, 0, 64, 64, [](Vector2 p) { return TriangleDistance(p, {60, 8}, {60, 56}, {4, 32}); });
  region("arrowLeft", 352, 0, 64, 64);
  draw(416, 0, 64, 64, [](Vector2 p) { return TriangleDistance(p, {4, 8}, {60, 32}, {4, 56}); });
  region("arrowRight", 416, 0, 64, 64);
  draw(352, 64, 64, 64, [](Vector2 p) { return TriangleDistance(p, {8, 4}, {56, 4}, {32, 60}); });
  region("arrowUp", 352, 64, 64, 64);
  draw(416, 64, 64, 64, [](Vector2 p) { return TriangleDistance(p, {8, 60}, {32, 4}, {56, 60}); });
  region("arrowDown", 416, 64, 64, 64);
}

const Sprite* SpriteAtlas::Find(const std::string& name) const {
  const std::string& n = name.empty() ? std::string("solid") : name;
  for (const auto& [k, s] : sprites_)
    if (k == n) return &s;
  return nullptr;
}

}  // namespace engine
