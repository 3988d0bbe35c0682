#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"

namespace engine {
namespace {

/// Rotation and scale of the entity's Transform as a 2-D linear map: the images of the local x
/// and y axes projected onto the screen plane (a z rotation turns counter-clockwise on screen).
Affine2 LinearOf(const Transform& t) {
  const Quaternion& q = t.localRotation();
  const Vector3 s = t.localScale();
  const Vector3 ex = q * Vector3{s.x, 0, 0};
  const Vector3 ey = q * Vector3{0, s.y, 0};
  return {ex.x, ex.y, ey.x, ey.y, 0, 0};
}

}  // namespace

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  t.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

void RectTransform::Layout(const Rect& parent, const Affine2& parentToScreen) {
  const Vector2 aMin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  const Vector2 aMax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  const Vector2 size = (aMax - aMin) + sizeDelta;
  const Vector2 pivotPos = aMin + Vector2::Scale(aMax - aMin, pivot) + anchoredPosition;
  rect_ = Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  toScreen_ = parentToScreen * Affine2::Translation(pivotPos) * LinearOf(transform());
}

void RectTransform::OnEnable() {
  // The frame's layout skips inactive subtrees: take the place the parent's layout gives now (a
  // root canvas places its own rect). Parents are enabled before their children, so a subtree
  // activated at once is laid out top down.
  Entity& e = entity();
  if (const Canvas* own = e.GetComponent<Canvas>(); own && own->isRoot()) return;
  for (Transform* p = transform().parent(); p; p = p->parent()) {
    Entity& pe = p->entity();
    if (const RectTransform* prt = pe.GetComponent<RectTransform>()) {
      if (Slider* s = e.GetComponent<Slider>()) s->UpdateVisuals();
      Layout(prt->rect_, prt->toScreen_);
      return;
    }
    if (const Canvas* c = pe.GetComponent<Canvas>(); c && c->isRoot()) {
      if (Slider* s = e.GetComponent<Slider>()) s->UpdateVisuals();
      Layout(Rect{0, 0, c->size().x, c->size().y}, Affine2::Scale(c->scaleFactor(), c->scaleFactor()));
      return;
    }
  }
}

void RectTransform::LayoutAsCanvasRoot(Vector2 size, float scale) {
  rect_ = Rect{0, 0, size.x, size.y};
  toScreen_ = Affine2::Scale(scale, scale);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  const Vector2 p = ScreenToLocal(screen);
  return p.x >= rect_.x && p.x <= rect_.xMax() && p.y >= rect_.y && p.y <= rect_.yMax();
}

Rect RectTransform::ScreenBounds() const {
  const Vector2 c[4] = {toScreen_ * Vector2{rect_.x, rect_.y}, toScreen_ * Vector2{rect_.xMax(), rect_.y},
                        toScreen_ * Vector2{rect_.xMax(), rect_.yMax()}, toScreen_ * Vector2{rect_.x, rect_.yMax()}};
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vector2& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect{x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
  sizeDelta = {-(left + right), -(bottom + top)};
}

}  // namespace engine
