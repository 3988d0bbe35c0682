#pragma once
// A coloured shape: one of the built-in sprites (SpriteAtlas: "solid", "rounded", "circle",
// "ring", arrows), optionally filled to a fraction: horizontally, vertically or radially
// (360 degrees around the centre, from `fillOrigin`, clockwise by default).

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

class Image : public Graphic {
 public:
  std::string sprite = "solid";                    // built-in sprite name
  ImageType type = ImageType::Simple;              // Filled draws only fillAmount of it
  FillMethod fillMethod = FillMethod::Horizontal;  // how a Filled image grows
  float fillAmount = 1;                            // 0..1, fraction shown when Filled
  int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;                       // Radial360 sweep direction

  static void Reflect(TypeBuilder<Image>& t);
  void Populate(UIDrawList& list, const RectTransform& rt) const override;
};

}  // namespace engine
