#pragma once
// The 2-D layout of a UI entity inside its parent's rect: anchors (fractions of the parent rect),
// pivot (fraction of its own rect), the pivot's offset from the anchors and the size beyond the
// anchors' span. Rotation and scale come from the entity's Transform (local rotation, applied
// about the pivot, and local scale x/y). Units are canvas units (reference pixels of the Canvas).
//
// The UISystem computes the layout of the active entities each frame; `rect()` and
// `localToScreen()` hold the result. A rect that becomes active (its entity or a parent activated,
// the component enabled or added) is laid out at once from its parent's current layout, so it is
// in place before the next frame's layout.

#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"
#include "engine/render/Rect.h"
#include "engine/ui/Affine2.h"

namespace engine {

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};        // 0..1 of the parent rect, lower-left anchor
  Vector2 anchorMax{0.5f, 0.5f};        // 0..1 of the parent rect, upper-right anchor
  Vector2 pivot{0.5f, 0.5f};            // 0..1 of its own rect: the point placed and rotated about
  Vector2 anchoredPosition{0, 0};       // canvas units, pivot offset from the anchor point
  Vector2 sizeDelta{100, 100};          // canvas units, size minus the anchors' span

  static void Reflect(TypeBuilder<RectTransform>& t);

  /// Own rect in local coordinates (origin at the pivot), from the last layout.
  const Rect& rect() const { return rect_; }
  /// Local coordinates → screen pixels (origin bottom-left), from the last layout.
  const Affine2& localToScreen() const { return toScreen_; }
  /// The pivot in screen pixels.
  Vector2 screenPivot() const { return toScreen_ * Vector2{0, 0}; }
  /// The rect's centre in screen pixels.
  Vector2 screenCenter() const { return toScreen_ * rect_.center(); }
  /// True when the screen point lies inside the (rotated, scaled) rect.
  bool ContainsScreenPoint(Vector2 screen) const;
  /// A screen point in local coordinates.
  Vector2 ScreenToLocal(Vector2 screen) const { return toScreen_.Inverse() * screen; }
  /// Screen-space bounding box of the rect.
  Rect ScreenBounds() const;

  /// Lays this rect out inside a parent rect (parent's local coordinates) whose local→screen
  /// map is `parentToScreen`. Called by the layout pass.
  void Layout(const Rect& parentRect, const Affine2& parentToScreen);
  /// Places the root rect of a canvas: `size` canvas units, scaled by `scale` to the screen.
  void LayoutAsCanvasRoot(Vector2 size, float scale);

  /// Convenience for building UIs in code: anchors at one point, given size and position.
  void Place(Vector2 anchor, Vector2 position, Vector2 size);
  /// Anchors stretched over the parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

 protected:
  void OnEnable() override;

 private:
  Rect rect_;
  Affine2 toScreen_;
};

}  // namespace engine
