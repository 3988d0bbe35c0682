#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {

void LayoutChildren(Entity& e, const Rect& rect, const Affine2& toScreen) {
  for (Transform* ct : e.transform().children()) {
    Entity& c = ct->entity();
    // Inactive subtrees are neither drawn nor hit: they are laid out when they become active
    // (RectTransform::OnEnable), not every frame.
    if (c.destroyPending() || !c.activeSelf()) continue;
    // A slider moves its fill rect's anchors before that rect is laid out below it.
    if (Slider* s = c.GetComponent<Slider>()) s->UpdateVisuals();
    if (RectTransform* rt = c.GetComponent<RectTransform>()) {
      rt->Layout(rect, toScreen);
      LayoutChildren(c, rt->rect(), rt->localToScreen());
    } else {
      LayoutChildren(c, rect, toScreen);  // a plain entity passes its parent's rect through
    }
  }
}

}  // namespace

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::ScaleFactorFor(int w, int h) const {
  if (!scaleWithScreenSize || referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
  const float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
  const float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

bool Canvas::isRoot() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->entity().GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::Layout(int w, int h) {
  scale_ = ScaleFactorFor(w, h);
  size_ = {static_cast<float>(w) / scale_, static_cast<float>(h) / scale_};
  const Rect root{0, 0, size_.x, size_.y};
  const Affine2 toScreen = Affine2::Scale(scale_, scale_);
  if (RectTransform* rt = GetComponent<RectTransform>()) rt->LayoutAsCanvasRoot(size_, scale_);
  LayoutChildren(entity(), root, toScreen);
}

void Canvas::OnEnable() { UISystem::Get().AddCanvas(this); }

void Canvas::OnDisable() {
  if (UISystem* s = World::Current().GetSystem<UISystem>()) s->RemoveCanvas(this);
}

}  // namespace engine
