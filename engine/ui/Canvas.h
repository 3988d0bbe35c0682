#pragma once
// The root of a screen-space UI. Everything below it with a RectTransform is laid out in canvas
// units and drawn over the 3-D scene. With `scaleWithScreenSize` the canvas is the reference
// resolution (960 x 540) scaled to the screen: the scale is the weighted geometric mean of the
// width and height ratios (`matchWidthOrHeight` 0 = width, 1 = height), so at 1920 x 1080 the
// whole HUD is twice as large and keeps its proportions; the canvas size in units is the screen
// size divided by that scale.
//
// Canvases draw and receive pointers by `sortingOrder` (higher on top); a canvas below another
// canvas is part of that one.

#include "engine/core/Reflect.h"
#include "engine/core/Vector2.h"

namespace engine {

class Canvas : public Component {
 public:
  bool scaleWithScreenSize = true;          // false: one canvas unit = one pixel
  Vector2 referenceResolution{960, 540};    // canvas units at scale 1
  float matchWidthOrHeight = 0.5f;          // 0..1: 0 follows the width ratio, 1 the height ratio
  int sortingOrder = 0;                     // higher draws later (on top) and is hit first

  static void Reflect(TypeBuilder<Canvas>& t);

  /// Canvas units → pixels for a screen of the given size.
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  /// The last layout's scale and size in canvas units.
  float scaleFactor() const { return scale_; }
  Vector2 size() const { return size_; }
  /// A canvas nested in another canvas is laid out as part of its ancestor.
  bool isRoot() const;

  /// Lays out this canvas and everything below it for the given screen size.
  void Layout(int screenWidth, int screenHeight);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float scale_ = 1;
  Vector2 size_{960, 540};
};

}  // namespace engine
