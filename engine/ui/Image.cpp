/*
 * Turns an image component into textured quads or a fan in screen space. Populate looks up the
 * sprite, then picks a nine-slice, a plain quad, a cropped quad or a radial fan. Shapes are
 * described in the unit square, and Mapper turns the same point into both a position and a uv, so
 * a partial fill crops the sprite instead of squeezing it.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UIDrawList.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// The fallback relies on the atlas holding "solid", since that result is dereferenced unchecked.
const Sprite& SpriteOf(const Image& img) {
  const SpriteAtlas& atlas = SpriteAtlas::Get();
  if (const Sprite* s = atlas.Find(img.sprite)) return *s;
  // Shared by all images, so a bad name is reported once, not on each draw or for each image using
  // it.
  static std::set<std::string> warned;
  if (warned.insert(img.sprite).second)
    Log::Warning("UI: unknown sprite '" + img.sprite + "' on '" + img.entity().name + "'; drawn as \"solid\"");
  return *atlas.Find("solid");
}

/// Maps a point of the unit square (0..1 on both axes) to local coordinates and sprite uvs.
struct Mapper {
  Rect r;
  Rect uv;
  Vector2 Local(Vector2 n) const { return {r.x + r.width * n.x, r.y + r.height * n.y}; }
  Vector2 Uv(Vector2 n) const { return {uv.x + uv.width * n.x, uv.y + uv.height * n.y}; }
};

// Emits the part of the sprite between the unit-square corners n0 and n1, counter-clockwise from
// n0.
void Quad(UIDrawList& list, const Affine2& m, const Mapper& map, Vector2 n0, Vector2 n1, const Color& color) {
  const Vector2 ns[4] = {n0, {n1.x, n0.y}, n1, {n0.x, n1.y}};
  Vector2 p[4], uv[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = m * map.Local(ns[i]);
    uv[i] = map.Uv(ns[i]);
  }
  list.AddQuad(UITexture{}, p, uv, color);
}

/// Nine-sliced quad: corners keep `corner` local units, the middle stretches.
void NineSlice(UIDrawList& list, const Affine2& m, const Rect& r, const Sprite& s, float corner, const Color& color) {
  // Corners shrink to half the box so that opposite ones never overlap: with corner 10 and width
  // 12, cx is 6 and the middle column has no width.
  const float cx = std::min(corner, r.width * 0.5f), cy = std::min(corner, r.height * 0.5f);
  const float xs[4] = {r.x, r.x + cx, r.xMax() - cx, r.xMax()};
  const float ys[4] = {r.y, r.y + cy, r.yMax() - cy, r.yMax()};
  // border is a fraction of the sprite's uv size, while the positions above use local units; that
  // difference lets corners keep their size.
  const float us[4] = {s.uv.x, s.uv.x + s.uv.width * s.border, s.uv.xMax() - s.uv.width * s.border, s.uv.xMax()};
  const float vs[4] = {s.uv.y, s.uv.y + s.uv.height * s.border, s.uv.yMax() - s.uv.height * s.border, s.uv.yMax()};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips cells without area, such as the middle column of a narrow box.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      const Vector2 p[4] = {m * Vector2{xs[i], ys[j]}, m * Vector2{xs[i + 1], ys[j]}, m * Vector2{xs[i + 1], ys[j + 1]},
                            m * Vector2{xs[i], ys[j + 1]}};
      const Vector2 uv[4] = {{us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
      list.AddQuad(UITexture{}, p, uv, color);
    }
}

/// Point on the boundary of the unit square (0..1) seen from its centre at `angle` radians.
Vector2 SquareBoundary(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Stretches the direction until its larger component reaches 0.5: at 45 degrees both are 0.707,
  // t is 0.707 and the point is the corner (1, 1).
  const float t = 0.5f / std::max(std::abs(c), std::abs(s));
  return {0.5f + c * t, 0.5f + s * t};
}

// Builds a fan around the centre. Needs amount above 0, because the sweep is a divisor; Populate
// ensures this and draws a full fill as a quad. Example: amount 0.25, origin 0, clockwise starts
// at -90 degrees and sweeps -90, so the rim runs from bottom middle over the bottom-left corner to
// left middle.
void RadialFill(UIDrawList& list, const Affine2& m, const Mapper& map, float amount, int origin, bool clockwise, const Color& color) {
  static const float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
  const float start = kStart[std::clamp(origin, 0, 3)];
  const float sweep = amount * 2 * kPi * (clockwise ? -1.0f : 1.0f);
  std::vector<float> angles{start};
  // The square's corners inside the sweep keep the rim on the boundary.
  for (int k = -8; k <= 8; ++k) {
    const float corner = kPi / 4 + k * kPi / 2;
    // Fraction of the sweep at which the corner lies, valid for either direction since the signs
    // cancel: in the example, (-135 + 90) / -90 = 0.5.
    const float rel = (corner - start) / sweep;
    // The margin drops corners that coincide with an end of the sweep and would give empty
    // triangles.
    if (rel > 1e-5f && rel < 1 - 1e-5f) angles.push_back(corner);
  }
  angles.push_back(start + sweep);
  // Corners were found by rising angle, but a clockwise sweep meets them in falling order. The two
  // ends stay in place.
  std::sort(angles.begin() + 1, angles.end() - 1, [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });
  std::vector<Vector2> rim, rimUv;
  for (float a : angles) {
    const Vector2 n = SquareBoundary(a);
    rim.push_back(m * map.Local(n));
    rimUv.push_back(map.Uv(n));
  }
  list.AddFan(UITexture{}, m * map.Local({0.5f, 0.5f}), map.Uv({0.5f, 0.5f}), rim, rimUv, color);
}

}  // namespace

void Image::Reflect(TypeBuilder<Image>& t) {
  t.base<Graphic>()
      .field("sprite", &Image::sprite)
      .field("type", &Image::type)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount)
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise);
}

void Image::Populate(UIDrawList& list, const RectTransform& rt) const {
  const Color c = drawColor();
  if (c.a <= 0) return;
  const Sprite& s = SpriteOf(*this);
  const Rect& r = rt.rect();
  const Affine2& m = rt.localToScreen();
  const Mapper map{r, s.uv};
  // Only unfilled images are nine-sliced; a filled one ignores the border and stretches the whole
  // sprite.
  if (type != ImageType::Filled) {
    if (s.border > 0) NineSlice(list, m, r, s, s.cornerUnits, c);
    else Quad(list, m, map, {0, 0}, {1, 1}, c);
    return;
  }
  const float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (f <= 0) return;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      // From the right, 0.25 covers x 0.75 to 1 and shows the sprite's right quarter.
      if (fillOrigin == 1) Quad(list, m, map, {1 - f, 0}, {1, 1}, c);
      else Quad(list, m, map, {0, 0}, {f, 1}, c);
      break;
    case FillMethod::Vertical:
      if (fillOrigin == 1) Quad(list, m, map, {0, 1 - f}, {1, 1}, c);
      else Quad(list, m, map, {0, 0}, {1, f}, c);
      break;
    case FillMethod::Radial360:
      if (f >= 1) Quad(list, m, map, {0, 0}, {1, 1}, c);
      else RadialFill(list, m, map, f, fillOrigin, fillClockwise, c);
      break;
  }
}

}  // namespace engine
