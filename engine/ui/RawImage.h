#pragma once
// A texture shown as is: a camera's RenderTexture (the mini-map and the big map), tinted by
// `color`, sampling `uvRect` of it (0..1, v = 0 at the bottom). Nothing is drawn until the camera
// has rendered into the texture once.

#include <memory>

#include "engine/render/Rect.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
 public:
  std::shared_ptr<RenderTexture> texture;  // by name in files ("MiniMap"), shared with the camera
  Rect uvRect{0, 0, 1, 1};                 // part of the texture shown

  static void Reflect(TypeBuilder<RawImage>& t);
  void Populate(UIDrawList& list, const RectTransform& rt) const override;
};

}  // namespace engine
